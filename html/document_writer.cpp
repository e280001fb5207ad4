#include "html/document_writer.h"

#include "html/byte_scan.h"
#include "html/code_strings.h"
#include "html/composition.h"
#include "html/utf8.h"
#include "html/windows_1252.h"
#include "platform/text_metrics.h"

namespace gtrx {
namespace {

// Notes are at most 8 inches wide; a height beyond an inch is a
// measurement gone wrong.
constexpr int kMaxNoteWidth = 11520;
constexpr int kMaxLabelHeight = 1440;
constexpr int kFallbackLabelHeight = 640;
constexpr int kNoteExtraHeight = 800;

constexpr uint32_t Bit(FlatFileCode kind) {
    return 1u << static_cast<uint32_t>(kind);
}
static_assert(static_cast<uint32_t>(FlatFileCode::UN) < 32, "every kind has a bit");

// The codes that lay out lines and paragraphs: a bit test, as codes are
// written by the million.
bool BreaksLine(FlatFileCode kind) {
    constexpr uint32_t kBreaks = Bit(FlatFileCode::RD) | Bit(FlatFileCode::HR) |
                                 Bit(FlatFileCode::CR) | Bit(FlatFileCode::TB);
    return (kBreaks >> (static_cast<uint32_t>(kind) % 32)) & 1;
}

bool ShapesParagraph(FlatFileCode kind) {
    return kind == FlatFileCode::IN || kind == FlatFileCode::LW || kind == FlatFileCode::JU ||
           kind == FlatFileCode::PS;
}

// The codes that a paragraph owed goes before: content, links and what
// shapes a paragraph.
bool TakesOwedParagraph(FlatFileCode kind) {
    return kind == FlatFileCode::OB || kind == FlatFileCode::CH || kind == FlatFileCode::JL ||
           kind == FlatFileCode::PL || ShapesParagraph(kind);
}

}  // namespace

void DocumentWriter::emit(FlatFileCode kind, const CodeArgument& argument) {
    if (openCells_ > 0 && (BreaksLine(kind) || ShapesParagraph(kind))) {
        if (BreaksLine(kind)) {
            separate();
        }
        return;
    }
    if (line_ == Line::ParagraphOwed && TakesOwedParagraph(kind)) {
        writeOwedParagraph();
    }
    bool content = kind == FlatFileCode::OB || kind == FlatFileCode::CH;
    if (content) {
        writeOwedSpace();
    }
    writer_.emit(kind, argument);
    if (BreaksLine(kind)) {
        line_ = Line::Empty;
    } else if (content) {
        line_ = Line::Content;
        linkHasContent_ = true;
    }
}

// A table's rows and columns are lines of the paragraph owed.
void DocumentWriter::emitTableLayout(FlatFileCode kind) {
    if (line_ == Line::ParagraphOwed) {
        writeOwedParagraph();
    }
    spaceOwed_ = false;
    writer_.emit(kind);
    line_ = Line::Empty;
}

void DocumentWriter::writeOwedParagraph() {
    writer_.emit(FlatFileCode::HR);
    writer_.emit(FlatFileCode::IN, owedIndent_);
    line_ = Line::Empty;
}

void DocumentWriter::endLine() {
    if (openCells_ > 0) {
        separate();
    } else if (line_ == Line::Content) {
        recordBreak("");
    }
}

void DocumentWriter::separate() {
    spaceOwed_ = spaceOwed_ || line_ == Line::Content;
}

bool DocumentWriter::writeMarkNow(std::string_view text, bool spaceFirst) {
    char mark = owedMark_;
    owedMark_ = 0;
    if (text.starts_with("[")) {
        return false;
    }
    const char marked[] = {' ', mark};
    writePlainText(spaceFirst ? std::string_view(marked, 2) : std::string_view(&marked[1], 1));
    return true;
}

// The name goes into a buffer the writer keeps, as links and places come by
// the thousand in a document.
void DocumentWriter::emitJump(FlatFileCode kind, uint32_t urlId, std::string_view fragment) {
    jumpName_.clear();
    AppendJumpName(jumpName_, urlId, fragment);
    emit(kind, jumpName_);
}

// The note that opens a document: its URL (with a program link to the
// browser when one is set) and its number, then the document's jump
// destination.
void DocumentWriter::writeHeaderNow() {
    headerPending_ = false;
    const std::string& url = document_.url;
    bool withBrowser = !options_.browser.empty();
    std::string label = withBrowser ? BrowserCommand(options_.browser, url) : url;
    platform::TextExtent extent = platform::CurrentTextMetrics().measureTimes12(label);
    int width = extent.width < 0 || extent.width > kMaxNoteWidth ? kMaxNoteWidth : extent.width;
    int height =
        extent.height < 0 || extent.height > kMaxLabelHeight ? kFallbackLabelHeight : extent.height;
    // The note is no part of the document's lines.
    Line line = line_;
    writer_.emit(FlatFileCode::NT, NoteRecord{1, static_cast<int16_t>(width),
                                              static_cast<int16_t>(height + kNoteExtraHeight)});
    if (withBrowser) {
        writer_.emit(FlatFileCode::PL, label);
    }
    // A control byte of the URL must not lay out the note.
    writeDocumentText(url, ControlBytes::AsCharacterCodes);
    if (withBrowser) {
        writer_.emit(FlatFileCode::EL);
    }
    writer_.emit(FlatFileCode::CR);
    std::string ownName = JumpName(document_.urlId, "");
    writer_.writeText("URL ID: " + ownName);
    writer_.emit(FlatFileCode::NT, NoteRecord{2});
    writer_.emit(FlatFileCode::JD, ownName);
    line_ = line;
    documentWritten_ = true;
    writeHeldDestinations();
}

void DocumentWriter::recordBreak(std::string_view name) {
    if (openCells_ > 0) {
        separate();
        return;
    }
    emit(FlatFileCode::RD, RecordBreak{0, name});
    if (styleFlags_ & Bold) {
        emit(FlatFileCode::BD, ToggleOn);
    }
    if (styleFlags_ & Underline) {
        emit(FlatFileCode::UN, ToggleOn);
    }
    if (styleFlags_ & Italic) {
        emit(FlatFileCode::IT, ToggleOn);
    }
    if (centered_) {
        emit(FlatFileCode::JU, 1);
    }
    if (lineWidth_ != 0) {
        emit(FlatFileCode::LW, lineWidth_);
    }
}

// "<" doubled, tabs, line feeds and form feeds as layout codes when asked,
// every other ASCII byte that is not printable as a character code, and
// characters beyond ASCII as character codes. A letter followed by combining
// marks is written as the one character they compose, where there is one.
void DocumentWriter::writeDocumentText(std::string_view text, ControlBytes control) {
    while (!text.empty()) {
        size_t run = PrintableAsciiRun(text);
        uint32_t composed = 0;
        size_t marks = 0;
        if (run > 0 && run < text.size() && static_cast<unsigned char>(text[run]) >= 0x80) {
            composed = static_cast<unsigned char>(text[run - 1]);
            marks = ComposeFollowingMarks(text.substr(run), &composed);
        }
        writePlainText(text.substr(0, marks > 0 ? run - 1 : run));
        text.remove_prefix(run);
        if (marks > 0) {
            writeCharacter(composed);
            text.remove_prefix(marks);
        } else if (!text.empty()) {
            text.remove_prefix(writeSpecialCharacter(text, control));
        }
    }
}

// Writes the character text begins with, which is no printable ASCII, and
// returns its length in bytes.
size_t DocumentWriter::writeSpecialCharacter(std::string_view text, ControlBytes control) {
    auto c = static_cast<unsigned char>(text[0]);
    uint32_t cp;
    size_t length;
    if (c >= 0x80 && (length = DecodeUtf8(text, &cp)) > 0) {
        length += ComposeFollowingMarks(text.substr(length), &cp);
        writeCharacter(cp);
        return length;
    }
    if (c == '<') {
        writePlainText("<<");
    } else if (c >= 0x80 || control == ControlBytes::AsCharacterCodes) {
        emit(FlatFileCode::CH, c);
    } else if (c == '\t') {
        emit(FlatFileCode::TB);
    } else if (c == '\n') {
        emit(FlatFileCode::CR);
        if (lineWidth_ != 0) {
            emit(FlatFileCode::LW, lineWidth_);
        }
    } else if (c == '\f') {
        emit(FlatFileCode::RD);
    } else {
        emit(FlatFileCode::CH, c);
    }
    return 1;
}

// A character that Windows-1252 lacks is written as its Unicode number, which
// lies above 255, where no Windows-1252 code does; the C1 control characters
// (U+0080 to U+009F), whose numbers are Windows-1252 codes, and readers that
// know only Windows-1252 get stand-ins.
void DocumentWriter::writeCharacter(uint32_t cp) {
    int byte = UnicodeToWindows1252(cp);
    if (byte >= 0) {
        emit(FlatFileCode::CH, byte);
    } else if (cp > 0xFF && !options_.asciiFallback) {
        emit(FlatFileCode::CH, cp);
    } else {
        writeFallback(Windows1252Fallback(cp));
    }
}

// A stand-in is printable ASCII and Windows-1252 letters.
void DocumentWriter::writeFallback(std::string_view fallback) {
    for (unsigned char c : fallback) {
        if (c >= 0x80) {
            emit(FlatFileCode::CH, c);
        } else if (c == '<') {
            writePlainText("<<");
        } else {
            writePlainText(std::string_view(reinterpret_cast<const char*>(&c), 1));
        }
    }
}

void DocumentWriter::openLink(FlatFileCode kind, std::string_view target) {
    writeDocumentHeader();
    emit(kind, target);
    startLink();
}

void DocumentWriter::openJumpLink(uint32_t urlId, std::string_view fragment) {
    writeDocumentHeader();
    emitJump(FlatFileCode::JL, urlId, fragment);
    startLink();
}

void DocumentWriter::startLink() {
    linkOpen_ = true;
    linkHasContent_ = false;
    owedLinkLabel_.clear();
}

// A link that would show nothing shows the label owed to it.
void DocumentWriter::closeLink() {
    if (linkOpen_) {
        if (!linkHasContent_ && !owedLinkLabel_.empty()) {
            writeDocumentText("[" + owedLinkLabel_ + "]");
        }
        owedLinkLabel_.clear();
        emit(FlatFileCode::EL);
        linkOpen_ = false;
        writeHeldDestinations();
    }
}

void DocumentWriter::writeDestination(std::string_view fragment) {
    if (headerPending_ || linkOpen_) {
        heldDestinations_.emplace_back(fragment);
    } else {
        emitJump(FlatFileCode::JD, document_.urlId, fragment);
    }
}

void DocumentWriter::writeHeldDestinations() {
    for (const std::string& fragment : heldDestinations_) {
        emitJump(FlatFileCode::JD, document_.urlId, fragment);
    }
    heldDestinations_.clear();
}

}  // namespace gtrx
