#include "html/html_converter.h"

#include <algorithm>
#include <charconv>

#include "flatfile/image_objects.h"
#include "foundation/field_text.h"
#include "html/byte_scan.h"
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

// Appends text to out with each byte that escaped() picks written "%XX".
template <typename Pick>
void AppendPercentEncoded(std::string& out, std::string_view text, Pick escaped) {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    while (!text.empty()) {
        auto plain = std::find_if(text.begin(), text.end(), [&escaped](char c) {
            return escaped(static_cast<unsigned char>(c));
        });
        out.append(text.begin(), plain);
        text.remove_prefix(plain - text.begin());
        if (!text.empty()) {
            auto c = static_cast<unsigned char>(text.front());
            const char escape[] = {'%', kHexDigits[c >> 4], kHexDigits[c & 0xF]};
            out.append(escape, sizeof escape);
            text.remove_prefix(1);
        }
    }
}

void AppendJumpName(std::string& name, uint32_t urlId, std::string_view fragment) {
    char digits[10];
    size_t count = std::to_chars(digits, digits + sizeof digits, urlId).ptr - digits;
    name.append(count < 5 ? 5 - count : 0, '0').append(digits, count) += '#';
    AppendPercentEncoded(name, fragment, [](unsigned char c) { return c == '"' || c >= 0x80; });
}

}  // namespace

HtmlConverter::HtmlConverter(const JobSettings& settings, ConversionRun& run, uint8_t level,
                             uint32_t urlId, ByteSink* objectDefinitionFile, ByteSink* flatFile,
                             const FetchRecord& fetch, bool headerWritten)
    : settings_(settings),
      run_(run),
      fetch_(fetch),
      level_(level),
      urlId_(urlId),
      objectCopy_(headerWritten ? 1 : 0),
      url_(FieldText(fetch.url)),
      destinationDirectory_(DestinationDirectory(settings.destination)),
      writer_(objectDefinitionFile, flatFile) {
    std::string path(FieldText(fetch.resultFile));
    std::optional<ContentKind> named = ContentKindOfType(FieldText(fetch.contentType));
    contentKind_ = named ? *named : SniffContentKind(path);
    input_.open(path, File::Mode::Read);
}

HtmlConverter::~HtmlConverter() = default;

bool HtmlConverter::convert() {
    headerPending_ = true;
    switch (contentKind_) {
        case ContentKind::Html:
            return convertHtml();
        case ContentKind::PlainText:
            return convertPlainText();
        case ContentKind::Gif:
            convertImageDocument("GIF", 1);
            return true;
        case ContentKind::Tiff:
            convertImageDocument("TIF", 1);
            return true;
        case ContentKind::Jpeg:
            convertImageDocument("JPG", 1);
            return true;
        default:
            return false;
    }
}

std::string HtmlConverter::JumpName(uint32_t urlId, std::string_view fragment) {
    std::string name;
    AppendJumpName(name, urlId, fragment);
    return name;
}

// The name goes into a buffer the converter keeps, as links and places come
// by the thousand in a document.
void HtmlConverter::emitJump(FlatFileCode kind, uint32_t urlId, std::string_view fragment) {
    jumpName_.clear();
    AppendJumpName(jumpName_, urlId, fragment);
    emit(kind, jumpName_);
}

std::string HtmlConverter::CodeString(std::string_view text) {
    std::string encoded;
    AppendPercentEncoded(encoded, text, [](unsigned char c) { return c == '"'; });
    return encoded;
}

std::string HtmlConverter::CommandLineUrl(std::string_view url) {
    std::string encoded;
    AppendPercentEncoded(encoded, url,
                         [](unsigned char c) { return c <= 0x20 || c >= 0x7F || c == '"'; });
    return encoded;
}

Charset HtmlConverter::documentCharset() {
    return DocumentCharset(input_, FieldText(fetch_.contentType),
                           contentKind_ == ContentKind::Html);
}

bool HtmlConverter::convertHtml() {
    tokenizer_ = std::make_unique<HtmlTokenizer>(input_, documentCharset());
    bool started = tokenizer_->start();
    while (started && tokenizer_->next() && dispatch(tokenizer_->current(), tokenizer_->text())) {
    }
    // A link left open would take in the next document's record.
    closeLink();
    tokenizer_.reset();
    return started;
}

bool HtmlConverter::dispatch(const HtmlToken& token, std::string_view text) {
    if (token.kind == ElementKind::Text) {
        handleText(text);
    } else if (token.kind == ElementKind::Comment) {
        handleComment(text);
    } else {
        if (token.kind == ElementKind::Base && token.endFlag == TagFlag::Start) {
            handleBase(text);
        } else if (token.kind == ElementKind::Link && token.endFlag == TagFlag::Start) {
            handleLinkElement(text);
        }
        switch (token.group) {
            case ElementGroup::Anchor:
                handleAnchor(token.endFlag, text);
                break;
            case ElementGroup::Block:
                spacePending_ = false;
                handleBlock(token.kind, token.endFlag, text);
                break;
            case ElementGroup::List:
                spacePending_ = false;
                handleList(token.kind, token.endFlag);
                break;
            case ElementGroup::CharacterStyle:
                handleCharacterStyle(token.kind, token.endFlag);
                break;
            case ElementGroup::Image:
                handleImage(token.endFlag, text);
                break;
            case ElementGroup::Entity:
                handleEntity(text);
                break;
            case ElementGroup::Form:
                spacePending_ = false;
                break;
            case ElementGroup::None:
                break;
        }
        if (token.endFlag == TagFlag::Start && token.group != ElementGroup::Anchor) {
            handleIdentifier(text);
        }
    }
    return !run_.pumpStatusMessages();
}

// A comment that reached the tokenizer's output ("</!-- ...>") is kept as a
// flat-file comment.
void HtmlConverter::handleComment(std::string_view text) {
    emit(FlatFileCode::CM, 1);
    writeDocumentText(text);
    emit(FlatFileCode::CM, 2);
}

// The note that opens a document: its URL (with a program link to the
// browser when one is set) and its number, then the document's jump
// destination. Written once, before the document's first text or anchor.
void HtmlConverter::writeDocumentHeader() {
    if (!headerPending_) {
        return;
    }
    headerPending_ = false;
    bool withBrowser = !settings_.browser.empty();
    std::string label =
        withBrowser ? CodeString(settings_.browser) + " " + CommandLineUrl(url_) : url_;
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
    writeDocumentText(url_, ControlBytes::AsCharacterCodes);
    if (withBrowser) {
        emit(FlatFileCode::EL);
    }
    emit(FlatFileCode::CR);
    std::string ownName = JumpName(urlId_, "");
    writer_.writeText("URL ID: " + ownName);
    emit(FlatFileCode::NT, NoteRecord{2});
    emit(FlatFileCode::JD, ownName);
    documentWritten_ = true;
    writePendingDestinations();
}

// Starts a record and restates the character styles, centring and line
// width in force, which a record break ends.
void HtmlConverter::recordBreak(std::string_view name) {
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
    if (centeringDepth_ > 0) {
        emit(FlatFileCode::JU, 1);
    }
    if (lineWidth_ != 0) {
        emit(FlatFileCode::LW, lineWidth_);
    }
}

// Document text: "<" doubled, tabs, line feeds and form feeds as layout
// codes when asked, every other ASCII byte that is not printable as a
// character code, and characters beyond ASCII as Windows-1252 codes or
// their stand-ins.
void HtmlConverter::writeDocumentText(std::string_view text, ControlBytes control) {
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
size_t HtmlConverter::writeSpecialCharacter(std::string_view text, ControlBytes control) {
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

void HtmlConverter::writeCharacter(uint32_t cp) {
    int byte = UnicodeToWindows1252(cp);
    if (byte >= 0) {
        emit(FlatFileCode::CH, byte);
    } else {
        writeFallback(Windows1252Fallback(cp));
    }
}

// A stand-in is printable ASCII and Windows-1252 letters.
void HtmlConverter::writeFallback(std::string_view fallback) {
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

}  // namespace gtrx
