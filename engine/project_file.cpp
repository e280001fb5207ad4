/*
 * Reads project files into the run's URL list and writes one of the URLs that failed. Reading goes
 * from bytes to trimmed lines in ProjectLineReader, then ReadProjectFile turns each section line
 * into a base text and joins the path lines below it to that base. Writing first creates the
 * output file, then splits each failed URL at its path into a section line and a path line. The
 * reader keeps one character between calls, so a single reader must serve the whole file.
 */
#include "engine/project_file.h"

#include <algorithm>
#include <cerrno>
#include <numeric>
#include <random>

#include "engine/list_building.h"
#include "engine/retrieval_run.h"
#include "engine/run_messages.h"
#include "engine/url_resolution.h"

namespace gtrx {
namespace {

bool IsLineEnd(int c) {
    return c == '\r' || c == '\n';
}
bool IsBlank(int c) {
    return c == ' ' || c == '\t';
}

// An overlong line that begins with "[" counts too, so that SectionBase reports it and the paths
// below it do not fall to the section before.
bool StartsSection(const ProjectLine& line) {
    return line.kind != ProjectLine::EndOfFile && line.text.starts_with('[');
}

[[noreturn]] void RaiseCancelled(RetrievalRun& run) {
    run.inputFile.close();
    throw Error(ErrorKind::Cancelled);
}

// Reads on from a bad line to the next section line or the end, quietly.
ProjectLine SkipToNextSection(ProjectLineReader& reader) {
    ProjectLine line;
    // Reads before it tests, because the bad line the caller holds may itself start with "[" and
    // would end the loop at once.
    do {
        line = reader.ReadProjectLine();
    } while (line.kind != ProjectLine::EndOfFile && !StartsSection(line));
    return line;
}

// The base text ("scheme://host/") of a section line, or empty after
// reporting why it is not one.
std::string SectionBase(RetrievalRun& run, const ProjectLine& line) {
    const std::string& text = line.text;
    if (line.kind == ProjectLine::TooLong) {
        ReportRunMessage(run, false, IdProjectSectionTooLong, {line.lineNumber});
        return "";
    }
    if (text.size() < 2 || !text.starts_with('[') || !text.ends_with(']')) {
        ReportRunMessage(run, false, IdIllFormedSection, {text, line.lineNumber});
        return "";
    }
    std::string name = text.substr(1, text.size() - 2);
    if (name.ends_with('/')) {
        name.pop_back();
    }
    size_t colon = name.find(':');
    if (colon == std::string::npos) {
        ReportRunMessage(run, false, IdIllFormedSection, {"[" + name + "]", line.lineNumber});
        return "";
    }
    std::string schemeText = name.substr(0, colon);
    SchemeKind scheme = SchemeOfName(schemeText);
    if (scheme == SchemeUnknown) {
        ReportRunMessage(run, false, IdSectionProtocolNotSupported, {schemeText, line.lineNumber});
        return "";
    }
    // With fewer than two characters after the colon, compare sees a shorter text and reports a
    // difference, so substr(colon + 3) below stays within the name.
    if (name.compare(colon + 1, 2, "//") != 0) {
        ReportRunMessage(run, false, IdIllFormedSection, {"[" + name + "]", line.lineNumber});
        return "";
    }
    SchemeSlot& slot = run.slots[scheme];
    // Whatever a file section names after the "//" is ignored; its paths are listed under
    // localhost.
    if (scheme == SchemeFile) {
        FindOrInsertHost(slot, "localhost", SchemeFile);
        return "file://localhost/";
    }
    FindOrInsertHost(slot, name.substr(colon + 3), scheme);
    return name + "/";
}

// A line that makes no valid URL (a control byte in it, say) is reported
// and skipped; the rest of the file is still read.
void ListUrl(RetrievalRun& run, const std::string& base, std::string_view path) {
    if (path.starts_with('/')) {
        path.remove_prefix(1);
    }
    std::string url = base + std::string(path);
    auto entry = std::make_unique<UrlEntry>();
    if (!TryParseUrl(*entry, 0, url)) {
        ReportRunMessage(run, false, IdInvalidUrlWarning, {url});
        return;
    }
    AddUrl(run, nullptr, entry);
}

// A URL that would break its line apart, or end the file for the reader, is
// left out: its pieces would be read back as lines of their own.
bool FitsOnOneLine(std::string_view url) {
    // The explicit length keeps the zero byte in the set; without it the view would end before
    // that byte.
    constexpr std::string_view kLineBreakers("\r\n\0", 3);
    return url.find_first_of(kLineBreakers) == url.npos;
}

void WriteHostFailures(File& file, const CHost& host) {
    std::string text;
    for (auto failed = host.failedUrls.rbegin(); failed != host.failedUrls.rend(); ++failed) {
        const std::string& url = (*failed)->urlText;
        if (!FitsOnOneLine(url)) {
            continue;
        }
        // The section line waits for the first URL that fits on a line, so a host with none leaves
        // the text empty and gets no section.
        if (text.empty()) {
            text = "\r\n[" + url.substr(0, UrlPathStart(url)) + "]\r\n";
        }
        text +=
            ";" + FormatUrlId((*failed)->number) + "#\r\n" + url.substr(UrlPathStart(url)) + "\r\n";
    }
    file.write(text);
}

}  // namespace

// Returns a byte as 1 to 255, so that 0xFF is not taken for kEnd, which is -1. An empty read or a
// zero byte sets ended_, and every later call then returns kEnd without touching the file.
int ProjectLineReader::get() {
    if (ended_) {
        return kEnd;
    }
    if (next_ == filled_) {
        filled_ = file_.read(buffer_, sizeof buffer_);
        next_ = 0;
        if (filled_ == 0) {
            ended_ = true;
            return kEnd;
        }
    }
    auto c = static_cast<unsigned char>(buffer_[next_++]);
    if (c == 0) {
        ended_ = true;
        return kEnd;
    }
    return c;
}

int ProjectLineReader::skipLineEnds(int c) {
    while (IsLineEnd(c)) {
        int after = get();
        // CR LF is one line end; so is a lone CR or LF.
        if (c == '\r' && after == '\n') {
            after = get();
        }
        ++lineNumber_;
        c = after;
    }
    return c;
}

ProjectLine ProjectLineReader::ReadProjectLine() {
    // The line end that closed the previous line is taken up only now, so its count is added after
    // that line got its number.
    int c = haveLookBack_ ? lookBack_ : get();
    haveLookBack_ = false;
    for (;;) {
        if (c == kEnd) {
            return ProjectLine{};
        }
        // Tested before blanks are skipped: a ";" after a blank is ordinary text.
        if (c == ';') {
            while (c != kEnd && !IsLineEnd(c)) {
                c = get();
            }
            continue;
        }
        if (IsLineEnd(c)) {
            c = skipLineEnds(c);
            continue;
        }
        while (IsBlank(c)) {
            c = get();
        }
        ProjectLine line{ProjectLine::Text, "", lineNumber_};
        // Characters beyond the limit are counted but not stored. A line of 2047 characters and
        // five trailing blanks has length 2052 but trimmedLength 2047, and so is accepted.
        size_t length = 0;
        size_t trimmedLength = 0;  // up to the last character that is no blank
        for (; c != kEnd && !IsLineEnd(c); c = get(), ++length) {
            if (length < kMaxProjectLineLength) {
                line.text += static_cast<char>(c);
            }
            if (!IsBlank(c)) {
                trimmedLength = length + 1;
            }
        }
        // The line held only blanks; c is now its line end or kEnd, which the next round handles.
        if (length == 0) {
            continue;
        }
        lookBack_ = c;
        haveLookBack_ = true;
        if (trimmedLength > kMaxProjectLineLength) {
            line.kind = ProjectLine::TooLong;
        }
        size_t end = line.text.find_last_not_of(" \t");
        line.text.erase(end == std::string::npos ? 0 : end + 1);
        return line;
    }
}

void ReadProjectFile(RetrievalRun& run) {
    ProjectLineReader reader(run.inputFile);
    ProjectLine line = reader.ReadProjectLine();
    // At the top of each round, line is the file's first line or one that starts a section. Paths
    // before any section therefore fail in SectionBase, are reported once and skipped.
    while (line.kind != ProjectLine::EndOfFile) {
        if (run.frontEnd.PumpStatusMessages()) {
            RaiseCancelled(run);
        }
        std::string base = SectionBase(run, line);
        if (base.empty()) {
            line = SkipToNextSection(reader);
            continue;
        }
        line = reader.ReadProjectLine();
        // The section line that ends this loop stays in line for the next outer round.
        while (line.kind != ProjectLine::EndOfFile && !StartsSection(line)) {
            if (line.kind == ProjectLine::TooLong) {
                ReportRunMessage(run, false, IdProjectLineTooLong, {line.lineNumber});
            } else {
                ListUrl(run, base, line.text);
            }
            run.frontEnd.UpdateStatusCounters(0, nullptr, 0, 0, run.urlCount, false, false);
            line = reader.ReadProjectLine();
            if (run.frontEnd.PumpStatusMessages()) {
                RaiseCancelled(run);
            }
        }
    }
    run.inputFile.close();
}

bool MakeProjectFileName(RetrievalRun& run) {
    std::string pattern = run.settings->destination;
    size_t componentStart = pattern.rfind('/');
    componentStart = componentStart == std::string::npos ? 0 : componentStart + 1;
    // Searching from the last component leaves dots in directory names alone: "/my.dir/web.tar.gz"
    // becomes "/my.dir/web.000".
    size_t dot = pattern.find('.', componentStart);
    if (dot != std::string::npos) {
        pattern.erase(dot);
    }
    pattern += ".000";
    std::string name = pattern;
    try {
        // Every three-digit extension once, in random order, until one is free.
        std::vector<int> numbers(1000);
        std::iota(numbers.begin(), numbers.end(), 0);
        std::shuffle(numbers.begin(), numbers.end(), std::mt19937(std::random_device{}()));
        for (int number : numbers) {
            // Adding 1000 keeps the leading zeros: 42 becomes "1042", then "042".
            std::string digits = std::to_string(1000 + number).substr(1);
            name = pattern.substr(0, pattern.size() - 3) + digits;
            try {
                run.projectOutput.open(name, File::Mode::CreateExclusive);
                return true;
            } catch (const Error& e) {
                // Only a name already taken leads to the next number. Other errors go to the outer
                // handler, which reports them with the name just tried.
                if (e.systemError() != EEXIST) {
                    throw;
                }
            }
        }
        throw Error(ErrorKind::FileOpen, EEXIST, pattern);
    } catch (const Error& e) {
        bool noName = e.kind() == ErrorKind::OutOfMemory;
        ReportErrorKind(run, noName ? std::string_view() : name, e.kind(), e.systemError());
    } catch (const std::bad_alloc&) {
        // The vector and the strings above can also run out of memory; no name is passed on then.
        ReportErrorKind(run, {}, ErrorKind::OutOfMemory);
    }
    return false;
}

void WriteFailedProjectFile(RetrievalRun& run) {
    if (!MakeProjectFileName(run)) {
        return;
    }
    // MakeProjectFileName has left projectOutput open, and all hosts append to that one file.
    for (const SchemeSlot& slot : run.slots) {
        for (CHost* host : HostsByName(slot)) {
            WriteHostFailures(run.projectOutput, *host);
        }
    }
    std::string name = run.projectOutput.path();
    run.projectOutput.close();
    ReportRunMessage(run, true, IdGeneratedProjectFile, {name});
}

}  // namespace gtrx
