/*
 * Turns the text of a host's robots file into a state and a list of path prefixes on the CHost,
 * and tests URLs against them. LearnRobots starts the work only while the state is RobotsUnknown:
 * it fetches through run.network and passes the record on for parsing. ParseRobots reads the
 * delivered file and ParseRobotsText scans it, writing straight into the host. CheckRobots only
 * reads that result, so learning has to come first for the rules to count.
 */
#include "engine/robots.h"

#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/retrieval_run.h"
#include "foundation/error.h"
#include "foundation/field_text.h"

namespace gtrx {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

bool EndsToken(char c) {
    return IsBlank(c) || IsLineEnd(c) || c == '#';
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// One pass over a robots file. Positions only move forward; reaching the end
// anywhere ends the scan with what was set so far.
class RobotsScanner {
  public:
    RobotsScanner(std::string_view text, CHost& host) : text_(text), host_(host) {}

    void scan() {
        host_.robotsState = RobotsNone;
        while (at_ < text_.size()) {
            char c = text_[at_];
            if (c == '#') {
                skipToNextLine();
            } else if (IsLineEnd(c)) {
                ++at_;
            } else if (startsField("user-agent:", 11)) {
                userAgent();
            } else if ((star_ || own_) && startsField("disallow:", 8)) {
                if (!disallow()) {
                    return;
                }
            } else {
                skipToNextLine();
            }
        }
    }

  private:
    // The field name matches, ignoring case, with more than minimumLeft
    // bytes left at the current position.
    bool startsField(std::string_view name, size_t minimumLeft) const {
        // scan keeps at_ below the text's size here, so the subtraction cannot wrap. A tail
        // shorter than name fails the size test in EqualsIgnoringCase.
        return text_.size() - at_ > minimumLeft &&
               EqualsIgnoringCase(text_.substr(at_, name.size()), name);
    }

    void userAgent() {
        at_ += 11;
        // User-agent lines in a row share one record: "*" followed by another name leaves star_
        // set. Only a user-agent line after an applied Disallow clears both flags.
        if (hasDisallow_) {
            star_ = own_ = false;  // a new record begins
        }
        skipBlanks();
        if (at_ >= text_.size()) {
            return;
        }
        std::string_view agent = token();
        if (agent == "*") {
            star_ = true;
            hasDisallow_ = false;
        } else if (EqualsIgnoringCase(agent, kAgentName)) {
            own_ = true;
            hasDisallow_ = false;
        } else {
            skipToNextLine();
        }
    }

    // False when the scan ends here.
    bool disallow() {
        at_ += 9;
        hasDisallow_ = true;
        skipBlanks();
        std::string_view path = token();
        // Only blanks stood before the line end or "#", so the rules gathered so far go. With
        // star_ set the scan continues, since a later record can still change the result.
        if (path.empty()) {
            host_.robotsState = RobotsNone;
            host_.disallowRules.clear();
            return star_;
        }
        // Under own_ the denial is final; under star_ alone the scan goes on and a later record
        // can replace it.
        if (path == "/") {
            host_.robotsState = RobotsDenyAll;
            return !own_;
        }
        host_.robotsState = RobotsRules;
        addRule(path);
        // One line can carry several paths: "Disallow: /a /b # x" adds "/a" and "/b" and stops at
        // "#", which scan then skips as a comment.
        for (skipBlanks(); at_ < text_.size() && !EndsToken(text_[at_]); skipBlanks()) {
            addRule(token());
        }
        return true;
    }

    void addRule(std::string_view path) {
        WithMemoryErrors([&] {
            host_.disallowRules.insertSorted(std::make_unique<CSListString>(std::string(path)));
        });
    }

    // The text from the current position up to a blank, line end, "#" or the
    // end; the position moves past it.
    std::string_view token() {
        size_t start = at_;
        while (at_ < text_.size() && !EndsToken(text_[at_])) {
            ++at_;
        }
        return text_.substr(start, at_ - start);
    }

    void skipBlanks() {
        while (at_ < text_.size() && IsBlank(text_[at_])) {
            ++at_;
        }
    }

    void skipToNextLine() {
        while (at_ < text_.size() && !IsLineEnd(text_[at_])) {
            ++at_;
        }
        while (at_ < text_.size() && IsLineEnd(text_[at_])) {
            ++at_;
        }
    }

    std::string_view text_;
    CHost& host_;
    size_t at_ = 0;
    bool star_ = false;
    bool own_ = false;
    bool hasDisallow_ = false;
};

std::string ReadWholeFile(File& file, const std::string& path) {
    file.open(path, File::Mode::Read);
    std::string bytes(file.size(), '\0');
    size_t filled = 0;
    while (filled < bytes.size()) {
        // A read may deliver less than asked, so the loop goes on from filled; a count of 0 ends
        // it early and the resize cuts the unfilled zero bytes.
        size_t count = file.read(bytes.data() + filled, bytes.size() - filled);
        if (count == 0) {
            break;
        }
        filled += count;
    }
    bytes.resize(filled);
    file.close();
    return bytes;
}

}  // namespace

void ParseRobotsText(std::string_view text, CHost& host) {
    RobotsScanner(text, host).scan();
}

bool LearnRobots(RetrievalRun& run, CHost& host, UrlEntry& entry) {
    if (host.robotsState != RobotsUnknown) {
        return true;
    }
    FetchRecord robots{};
    run.frontEnd.SetCurrentFetchUrl(&entry.urlText);
    if (!run.network.FetchRobots(run, robots, entry)) {
        // The state stays RobotsUnknown, so the next call for this host fetches again.
        return false;
    }
    run.network.ParseRobots(run, robots, host);
    return true;
}

void ParseRobots(RetrievalRun& run, FetchRecord& record, CHost& host) {
    std::string path(FieldText(record.resultFile));
    // Set before the early return, so a host without a robots file counts as known and LearnRobots
    // does not fetch again.
    host.robotsState = RobotsNone;
    if (path.empty()) {
        return;
    }
    std::string text;
    try {
        text = WithMemoryErrors([&] { return ReadWholeFile(run.inputFile, path); });
    } catch (const Error&) {
        // A failed read can leave the run's inputFile open, so it is closed here. text is still
        // empty, and scanning it gives RobotsNone.
        try {
            run.inputFile.close();
        } catch (const Error&) {
        }
    }
    if (record.callerFlag == 0) {
        unlink(path.c_str());
    }
    ParseRobotsText(text, host);
}

RobotsState CheckRobots(const CHost& host, const UrlEntry& entry) {
    if (host.robotsState != RobotsRules) {
        return host.robotsState;
    }
    std::string_view url = entry.urlText;
    size_t pathStart = UrlPathStart(url);
    // A URL without a path, for which UrlPathStart gives the size, is tested as "/".
    std::string_view path = pathStart == url.size() ? std::string_view("/") : url.substr(pathStart);
    for (const CSListString* rule = host.disallowRules.first(); rule;
         rule = CSDList<CSListString>::next(rule)) {
        // A plain prefix test: rule "/tmp" matches both "/tmp/a.html" and "/tmpfile".
        if (path.starts_with(rule->text())) {
            return RobotsRules;
        }
    }
    return RobotsNone;
}

}  // namespace gtrx
