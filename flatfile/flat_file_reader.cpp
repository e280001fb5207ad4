#include "flatfile/flat_file_reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "flatfile/flat_code_parser.h"
#include "flatfile/image_objects.h"
#include "flatfile/windows1252.h"

namespace gtrx {
namespace {

// Offsets into the model's text are 32-bit; the program never writes more.
constexpr uint64_t kMaxFlatFileSize = uint64_t{1} << 31;
// How far NotAFlatFileReason looks for binary data.
constexpr size_t kSniffLength = 4096;
// How often the parser hands back the bytes it is done with.
constexpr size_t kReleaseStep = 4 << 20;

bool IsCapital(char c) {
    return c >= 'A' && c <= 'Z';
}

// A byte that text may not hold as it is: control bytes other than the tab,
// and DEL. Line ends are the file's, not the text's.
bool IsControlByte(unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F;
}

// The ">" that ends the code starting at start whose name ends at nameEnd;
// npos when the code is not closed before an unquoted "<", the length limit
// or the end.
size_t CodeEnd(std::string_view bytes, size_t start, size_t nameEnd) {
    size_t limit = std::min(bytes.size(), start + kMaxCodeLength);
    bool quoted = false;
    for (size_t i = nameEnd; i < limit; ++i) {
        char c = bytes[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == '>') {
            return i;
        } else if (!quoted && c == '<') {
            return std::string_view::npos;
        }
    }
    return std::string_view::npos;
}

// Walks the bytes once, building the model.
class FlatFileParser {
  public:
    FlatFileParser(std::string_view bytes, FlatFileModel& model, const ReleaseBytes& release)
        : bytes_(bytes), model_(model), release_(release) {}

    void parse();

  private:
    void parseText(size_t end);
    void parseCodeAt(size_t start);
    void apply(const ParsedCode& code);
    void startComment();
    void addText(std::string_view bytes);
    void addUtf8(std::string_view text);
    void addElement(FlatElement element, std::string_view text = {});
    void addUnknown(std::string_view text);
    void close(bool& open, FlatElementKind end, std::string_view why);
    void closeNote(std::string_view why) { close(noteOpen_, FlatElementKind::NoteEnd, why); }
    void closeLink(std::string_view why) { close(linkOpen_, FlatElementKind::EndLink, why); }
    void finish();
    void advanceTo(size_t position);

    std::string_view bytes_;
    FlatFileModel& model_;
    const ReleaseBytes& release_;
    size_t released_ = 0;
    size_t position_ = 0;
    uint32_t codeStart_ = 0;  // of the code being applied
    uint32_t line_ = 1;
    bool noteOpen_ = false;
    bool linkOpen_ = false;
    std::string utf8_;  // text being added, as the model holds it
};

void FlatFileParser::parse() {
    model_.startRecord(0, "", 1, 0);
    while (position_ < bytes_.size()) {
        size_t code = bytes_.find('<', position_);
        if (code == std::string_view::npos) {
            code = bytes_.size();
        }
        parseText(code);
        if (code < bytes_.size()) {
            parseCodeAt(code);
        }
        if (release_ && position_ - released_ >= kReleaseStep) {
            released_ = position_;
            release_(released_);
        }
    }
    finish();
}

void FlatFileParser::advanceTo(size_t position) {
    line_ += static_cast<uint32_t>(
        std::count(bytes_.begin() + position_, bytes_.begin() + position, '\n'));
    position_ = position;
}

// Text up to end: line ends are left out (the file's lines carry no
// meaning), and so are control bytes, which no flat file holds as text.
void FlatFileParser::parseText(size_t end) {
    size_t runStart = position_;
    for (size_t i = position_; i <= end; ++i) {
        unsigned char c = i < end ? bytes_[i] : '\r';
        if (c != '\r' && c != '\n' && !IsControlByte(c)) {
            continue;
        }
        addText(bytes_.substr(runStart, i - runStart));
        if (c == '\n') {
            ++line_;
        } else if (IsControlByte(c)) {
            model_.report("control", "Control bytes in the text (binary data) are left out.",
                          line_);
        }
        runStart = i + 1;
    }
    position_ = end;
}

void FlatFileParser::parseCodeAt(size_t start) {
    if (start + 1 < bytes_.size() && bytes_[start + 1] == '<') {
        addUtf8("<");
        advanceTo(start + 2);
        return;
    }
    CodeText code;
    size_t name = start + 1;
    code.closing = name < bytes_.size() && bytes_[name] == '/';
    name += code.closing ? 1 : 0;
    if (name + 1 >= bytes_.size() || !IsCapital(bytes_[name]) || !IsCapital(bytes_[name + 1])) {
        model_.report("stray", "A \"<\" that starts no code is shown as text.", line_);
        addUnknown("<");
        advanceTo(start + 1);
        return;
    }
    code.name = bytes_.substr(name, 2);
    size_t end = CodeEnd(bytes_, start, name + 2);
    if (end == std::string_view::npos) {
        model_.report("unclosed", "A code that is not closed is shown as text.", line_);
        addUnknown(bytes_.substr(start, name + 2 - start));
        advanceTo(name + 2);
        return;
    }
    code.argument = bytes_.substr(name + 2, end - name - 2);
    std::string_view written = bytes_.substr(start, end + 1 - start);
    std::optional<ParsedCode> parsed = ParseCode(code);
    if (!parsed) {
        bool known = IsKnownCodeName(code.name);
        std::string what = "<" + std::string(code.closing ? "/" : "") + std::string(code.name);
        model_.report((known ? "bad " : "unknown ") + what,
                      (known ? "Malformed " : "Unknown ") + what + "> codes are shown as text.",
                      line_);
        addUnknown(written);
        advanceTo(end + 1);
        return;
    }
    advanceTo(end + 1);
    codeStart_ = static_cast<uint32_t>(start);
    apply(*parsed);
}

void FlatFileParser::apply(const ParsedCode& code) {
    using What = ParsedCode::What;
    switch (code.what) {
        case What::Character:
            utf8_.clear();
            AppendUtf8(utf8_, code.character);
            addUtf8(utf8_);
            return;
        case What::RecordBreak:
            closeNote("A record break inside a note ends the note.");
            model_.startRecord(code.level, code.text, line_, codeStart_);
            return;
        case What::DefinitionFile:
            model_.addDefinitionFile(std::string(code.text));
            return;
        case What::ObjectDefinition:
            model_.addObjectDefinition(code.definition);
            return;
        case What::CommentStart:
            startComment();
            return;
        case What::CommentEnd:
            model_.report("comment end", "A comment end without its start is shown as text.",
                          line_);
            addUnknown("</CM>");
            return;
        case What::Element:
            break;
    }
    FlatElement element = code.element;
    switch (element.kind) {
        case FlatElementKind::NoteStart:
            closeNote("A note inside a note ends the first.");
            noteOpen_ = true;
            break;
        case FlatElementKind::NoteEnd:
            if (!noteOpen_) {
                model_.report("note end", "A note end without its note is left out.", line_);
                return;
            }
            noteOpen_ = false;
            break;
        case FlatElementKind::JumpLink:
        case FlatElementKind::ProgramLink:
            closeLink("A link inside a link ends the first.");
            linkOpen_ = true;
            break;
        case FlatElementKind::EndLink:
            if (!linkOpen_) {
                model_.report("link end", "A link end without its link is left out.", line_);
                return;
            }
            linkOpen_ = false;
            break;
        case FlatElementKind::JumpDestination:
            model_.addDestination(code.text, {static_cast<uint32_t>(model_.records().size() - 1),
                                              static_cast<uint32_t>(model_.elements().size())});
            break;
        default:
            break;
    }
    addElement(element, code.text);
    if (element.kind == FlatElementKind::Object && code.border.present) {
        model_.addBorder(code.border);
    }
}

// A comment runs to the next "</CM>", whatever it holds.
void FlatFileParser::startComment() {
    size_t end = bytes_.find("</CM>", position_);
    FlatElement comment;
    comment.kind = FlatElementKind::Comment;
    if (end == std::string_view::npos) {
        model_.report("open comment", "The file ends inside a comment.", line_);
        addElement(comment, bytes_.substr(position_));
        advanceTo(bytes_.size());
        return;
    }
    addElement(comment, bytes_.substr(position_, end - position_));
    advanceTo(end + 5);
}

void FlatFileParser::addText(std::string_view bytes) {
    utf8_.clear();
    AppendWindows1252AsUtf8(utf8_, bytes);
    addUtf8(utf8_);
}

// Text joins the text element before it, within one record.
void FlatFileParser::addUtf8(std::string_view text) {
    if (text.empty()) {
        return;
    }
    const std::deque<FlatElement>& elements = model_.elements();
    if (elements.size() > model_.records().back().firstElement &&
        elements.back().kind == FlatElementKind::Text) {
        model_.appendToLastText(text);
        return;
    }
    addElement(FlatElement{}, text);
}

void FlatFileParser::addElement(FlatElement element, std::string_view text) {
    element.textStart = model_.storeText(text);
    element.textLength = static_cast<uint32_t>(text.size());
    model_.addElement(element);
}

void FlatFileParser::addUnknown(std::string_view bytes) {
    FlatElement unknown;
    unknown.kind = FlatElementKind::Unknown;
    utf8_.clear();
    AppendWindows1252AsUtf8(utf8_, bytes);
    addElement(unknown, utf8_);
}

// Ends the note or link that open tells of, if one is open, reporting why.
void FlatFileParser::close(bool& open, FlatElementKind end, std::string_view why) {
    if (open) {
        model_.report(why, std::string(why), line_);
        FlatElement element;
        element.kind = end;
        addElement(element);
        open = false;
    }
}

void FlatFileParser::finish() {
    closeNote("The file ends inside a note.");
    closeLink("The file ends inside a link.");
}

// A regular file mapped read-only, whose pages can be handed back once read.
class MappedFile {
  public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() {
        if (size_ > 0) {
            munmap(data_, size_);
        }
    }

    // False with error set when path is no readable regular file.
    bool open(const std::string& path, std::string& error) {
        // O_NONBLOCK: opening a FIFO must not wait for a writer.
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            error = path + ": " + std::strerror(errno) + ".";
            return false;
        }
        struct stat status {};
        bool ok = fstat(fd, &status) == 0;
        if (ok && !S_ISREG(status.st_mode)) {
            error = path + " is not a file.";
            ok = false;
        } else if (ok && static_cast<uint64_t>(status.st_size) >= kMaxFlatFileSize) {
            error = path + " is too large to open (2 GB at most).";
            ok = false;
        } else if (ok && status.st_size > 0) {
            void* data = mmap(nullptr, status.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
            ok = data != MAP_FAILED;
            if (ok) {
                data_ = data;
                size_ = static_cast<size_t>(status.st_size);
                madvise(data_, size_, MADV_SEQUENTIAL);
            } else {
                error = path + ": " + std::strerror(errno) + ".";
            }
        }
        ::close(fd);
        return ok;
    }

    std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

    // Drops the pages before offset from memory; reading them again would
    // fetch them from the file once more.
    void release(size_t offset) {
        size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        madvise(data_, offset / page * page, MADV_DONTNEED);
    }

  private:
    void* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace

// Only the start decides: binary data further on is a fault of a flat file,
// which the parser works around.
std::string NotAFlatFileReason(std::string_view bytes) {
    if (bytes.empty()) {
        return "it is empty";
    }
    size_t start = bytes.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) {
        return "it holds nothing but blank lines";
    }
    std::string_view head = bytes.substr(start);
    size_t name = head.starts_with("</") ? 2 : 1;
    if (head.starts_with('<') && head.size() >= name + 2 && IsKnownCodeName(head.substr(name, 2))) {
        return "";
    }
    if (bytes.substr(0, kSniffLength).find('\0') != std::string_view::npos) {
        return "it holds binary data";
    }
    return "it does not begin with a flat-file code";
}

std::unique_ptr<FlatFileModel> ParseFlatFile(std::string_view bytes, const ReleaseBytes& release) {
    auto model = std::make_unique<FlatFileModel>();
    // The text is shorter than the file (codes go), apart from characters
    // that UTF-8 writes longer; untouched room costs no memory.
    model->reserveText(bytes.size() + bytes.size() / 2);
    FlatFileParser(bytes, *model, release).parse();
    return model;
}

void ParseObjectDefinitions(std::string_view bytes, FlatFileModel& model) {
    uint32_t line = 1;
    size_t counted = 0;
    size_t position = 0;
    while ((position = bytes.find("<OD", position)) != std::string_view::npos) {
        line += static_cast<uint32_t>(
            std::count(bytes.begin() + counted, bytes.begin() + position, '\n'));
        counted = position;
        size_t end = CodeEnd(bytes, position, position + 3);
        std::optional<ParsedCode> code;
        if (end != std::string_view::npos) {
            code = ParseCode({false, "OD", bytes.substr(position + 3, end - position - 3)});
        }
        if (code) {
            model.addObjectDefinition(code->definition);
        } else {
            model.report("bad OD", "Malformed object definitions are left out.", line);
        }
        position = end == std::string_view::npos ? position + 3 : end + 1;
    }
}

std::string FileBeside(const std::string& flatFilePath, std::string_view file) {
    size_t slash = file.rfind('/');
    std::string_view name = slash == std::string_view::npos ? file : file.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        return "";
    }
    std::string path = DestinationDirectory(flatFilePath) + std::string(name);
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) ? path : "";
}

std::unique_ptr<FlatFileModel> ReadInfobase(const std::string& path, std::string& error) {
    std::unique_ptr<FlatFileModel> model;
    {
        MappedFile file;
        if (!file.open(path, error)) {
            return nullptr;
        }
        std::string reason = NotAFlatFileReason(file.bytes());
        if (!reason.empty()) {
            error = path + " is not a Varox flat file: " + reason + ".";
            return nullptr;
        }
        model = ParseFlatFile(file.bytes(), [&file](size_t done) { file.release(done); });
    }
    for (const std::string& definitionFile : model->definitionFiles()) {
        std::string beside = FileBeside(path, definitionFile);
        MappedFile definitions;
        std::string ignored;
        if (!beside.empty() && beside != path && definitions.open(beside, ignored)) {
            ParseObjectDefinitions(definitions.bytes(), *model);
        }
    }
    return model;
}

}  // namespace gtrx
