#include "html/document_writer.h"

#include "html/byte_scan.h"
#include "html/code_strings.h"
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

}  // namespace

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
void DocumentWriter::writeDocumentHeader() {
    if (!headerPending_) {
        return;
    }
    headerPending_ = false;
    const std::string& url = document_.url;
    bool withBrowser = !options_.browser.empty();
    std::string label = withBrowser ? BrowserCommand(options_.browser, url) : url;
    platform::TextExtent extent = platform::CurrentTextMetrics().measureTimes12(label);
    int width = extent.width < 0 || extent.width > kMaxNoteWidth ? kMaxNoteWidth : extent.width;
    int height =
        extent.height < 0 || extent.height > kMaxLabelHeight ? kFallbackLabelHeight : extent.height;
    emit(FlatFileCode::NT, NoteRecord{1, static_cast<int16_t>(width),
                                      static_cast<int16_t>(height + kNoteExtraHeight)});
    if (withBrowser) {
        emit(FlatFileCode::PL, label);
    }
    // A control byte of the URL must not lay out the note.
    writeDocumentText(url, ControlBytes::AsCharacterCodes);
    if (withBrowser) {
        emit(FlatFileCode::EL);
    }
    emit(FlatFileCode::CR);
    std::string ownName = JumpName(document_.urlId, "");
    writer_.writeText("URL ID: " + ownName);
    emit(FlatFileCode::NT, NoteRecord{2});
    emit(FlatFileCode::JD, ownName);
    documentWritten_ = true;
    writeHeldDestinations();
}

void DocumentWriter::recordBreak(std::string_view name) {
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
// characters beyond ASCII as Windows-1252 codes or their stand-ins.
void DocumentWriter::writeDocumentText(std::string_view text, ControlBytes control) {
    while (!text.empty()) {
        size_t run = PrintableAsciiRun(text);
        writer_.writeText(text.substr(0, run));
        text.remove_prefix(run);
        if (!text.empty()) {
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
        writeCharacter(cp);
        return length;
    }
    if (c == '<') {
        writer_.writeText("<<");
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

void DocumentWriter::writeCharacter(uint32_t cp) {
    int byte = UnicodeToWindows1252(cp);
    if (byte >= 0) {
        emit(FlatFileCode::CH, byte);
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
            writer_.writeText("<<");
        } else {
            writer_.writeChar(c);
        }
    }
}

void DocumentWriter::openLink(FlatFileCode kind, std::string_view target) {
    writeDocumentHeader();
    emit(kind, target);
    linkOpen_ = true;
}

void DocumentWriter::openJumpLink(uint32_t urlId, std::string_view fragment) {
    writeDocumentHeader();
    emitJump(FlatFileCode::JL, urlId, fragment);
    linkOpen_ = true;
}

void DocumentWriter::closeLink() {
    if (linkOpen_) {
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
