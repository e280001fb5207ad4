// HtmlConverter's handlers of text, block elements, lists and character
// styles: HTML structure mapped onto records, indents and styles.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "html/byte_scan.h"
#include "html/character_reference.h"
#include "html/html_converter.h"
#include "html/tag_attributes.h"
#include "html/tag_table.h"
#include "html/text_util.h"

namespace gtrx {
namespace {

constexpr int16_t kDefaultPreformattedWidth = 31680;  // 22 inches
constexpr int kListIndent = 720;                      // half an inch per level
constexpr int kHangingIndent = -360;
constexpr unsigned char kSymbolBullet = 0xB7;

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

int16_t ClampTwips(int value) {
    return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

const char* HeadingName(ElementKind kind) {
    static const char* const kNames[] = {"\"Heading 1\"", "\"Heading 2\"", "\"Heading 3\"",
                                         "\"Heading 4\"", "\"Heading 5\"", "\"Heading 6\""};
    return kNames[static_cast<uint32_t>(kind) - static_cast<uint32_t>(ElementKind::H1)];
}

// Copies text to out (room for text.size() + 1 bytes) with each run of white
// space written as one space, the first run joined to the space owed by
// leadingSpace; returns the length written, and in *plain whether all of it
// is plain text (IsPlainTextByte). Most of a text's white space is single
// spaces between words, which stay as they are: whole blocks without other
// white space and without a space after white space are copied at once.
size_t CollapseWhiteSpace(std::string_view text, bool leadingSpace, char* out, bool* plain) {
    using byte_scan::Block;
    char* next = out;
    bool inSpace = leadingSpace;
    bool special = false;
    if (leadingSpace) {
        *next++ = ' ';
    }
    auto collapse = [&](char c) {
        if (!IsAsciiSpace(c)) {
            *next++ = c;
            special |= !IsPlainTextByte(c);
            inSpace = false;
        } else if (!inSpace) {
            *next++ = ' ';
            inSpace = true;
        }
    };
    size_t at = 0;
    if (!text.empty()) {
        collapse(text[at++]);
    }
    auto otherSpace = [](Block block) { return block - '\t' < 5; };  // tab to carriage return
    while (at + sizeof(Block) <= text.size()) {
        Block block = byte_scan::LoadBlock(text.data() + at);
        Block before = byte_scan::LoadBlock(text.data() + at - 1);
        size_t same = byte_scan::FirstSet(
            otherSpace(block) | ((block == ' ') & (otherSpace(before) | (before == ' '))));
        std::memcpy(next, text.data() + at, same);
        special |= byte_scan::FirstSet(NotPlainText(block)) < same;
        next += same;
        at += same;
        if (same > 0) {
            inSpace = text[at - 1] == ' ';
        }
        if (same < sizeof(Block)) {
            collapse(text[at++]);
        }
    }
    while (at < text.size()) {
        collapse(text[at++]);
    }
    *plain = !special;
    return next - out;
}

}  // namespace

HtmlConverter::ListType HtmlConverter::ListTypeOf(ElementKind kind) {
    switch (kind) {
        case ElementKind::Dl:
            return ListType::Dl;
        case ElementKind::Dir:
            return ListType::Dir;
        case ElementKind::Menu:
            return ListType::Menu;
        case ElementKind::Ol:
            return ListType::Ol;
        default:
            return ListType::Ul;
    }
}

// A text run ends a line of the flat file. Outside PRE its white space
// collapses to single spaces; inside, line feeds and tabs stay. Line ends
// alone are layout of the HTML source outside PRE unless text came just
// before; after an inline element they still part the words around it, so
// they are owed as a space to text that follows before the next block.
// References inside the run (which double quotes kept from becoming tokens
// of their own) are decoded.
void HtmlConverter::handleText(std::string_view text) {
    const HtmlToken& previous = tokenizer_->previous();
    bool keep = previous.kind == ElementKind::Text || (preformattedDepth_ > 0 && !text.empty());
    if (!keep && std::all_of(text.begin(), text.end(), IsLineEnd)) {
        spacePending_ = spacePending_ || (!text.empty() && !IsLayoutGroup(previous.group));
        return;
    }
    writeDocumentHeader();
    std::string decoded;
    if (text.find('&') != std::string_view::npos) {
        decoded = DecodeCharacterReferences(text);
        text = decoded;
    }
    if (preformattedDepth_ > 0) {
        writePreformattedText(text);
    } else {
        writeCollapsedText(text, spacePending_);
    }
    spacePending_ = false;
    writer_.writeText("\r\n");
}

// Inside PRE the text stays as it is, but for its carriage returns.
void HtmlConverter::writePreformattedText(std::string_view text) {
    while (!text.empty()) {
        size_t run = RunWithout<'\r'>(text);
        writeDocumentText(text.substr(0, run));
        text.remove_prefix(std::min(run + 1, text.size()));
    }
}

// Each run of white space becomes a single space, and so does a run that
// follows the space owed by leadingSpace.
void HtmlConverter::writeCollapsedText(std::string_view text, bool leadingSpace) {
    if (collapsedText_.size() < text.size() + 1) {
        collapsedText_.resize(text.size() + 1);
    }
    bool plain;
    size_t length = CollapseWhiteSpace(text, leadingSpace, collapsedText_.data(), &plain);
    std::string_view collapsed(collapsedText_.data(), length);
    // Most text is plain and needs no codes.
    if (plain) {
        writer_.writeText(collapsed);
    } else {
        writeDocumentText(collapsed);
    }
}

void HtmlConverter::handleBlock(ElementKind kind, TagFlag flag, std::string_view text) {
    bool start = flag == TagFlag::Start;
    switch (kind) {
        case ElementKind::Address:
        case ElementKind::Blockquote: {
            const char* style = kind == ElementKind::Address ? "Address" : "Blockquote";
            if (start) {
                recordBreak("");
                openNamedStyle(style);
            } else {
                closeNamedStyle(style);
                recordBreak("");
            }
            break;
        }
        case ElementKind::Center:
            if (!start) {
                centeringDepth_ -= centeringDepth_ > 0 ? 1 : 0;
                break;
            }
            if (centeringDepth_ > 0) {
                listStack_.empty() ? recordBreak("") : emit(FlatFileCode::HR);
            }
            emit(FlatFileCode::JU, 1);
            ++centeringDepth_;
            break;
        case ElementKind::H1:
        case ElementKind::H2:
        case ElementKind::H3:
        case ElementKind::H4:
        case ElementKind::H5:
        case ElementKind::H6:
            recordBreak(start ? HeadingName(kind) : "");
            break;
        case ElementKind::Hr:
            recordBreak("");
            emit(FlatFileCode::PS, "\"Separator - Top\"");
            emit(FlatFileCode::HR);
            emit(FlatFileCode::PS, "\"Separator - Bottom\"");
            recordBreak("");
            break;
        case ElementKind::Br:
            emit(FlatFileCode::CR);
            break;
        case ElementKind::P:
            if (start) {
                recordBreak("");
            }
            break;
        case ElementKind::Pre:
            start ? startPreformatted(text) : endPreformatted();
            break;
        case ElementKind::Title:
            recordBreak(start ? "Title" : "");
            break;
        default:  // BODY, HEAD, HTML
            break;
    }
}

void HtmlConverter::startPreformatted(std::string_view text) {
    if (preformattedDepth_ == 0) {
        emit(FlatFileCode::CR);
        recordBreak("");
    } else {
        emit(FlatFileCode::HR);
    }
    std::optional<std::string> width = AttributeValue("WIDTH", text);
    lineWidth_ = width ? ClampTwips(ReadDecimal(*width)) : kDefaultPreformattedWidth;
    emit(FlatFileCode::LW, lineWidth_);
    writePreformattedFont();
    ++preformattedDepth_;
    tokenizer_->setPreformatted(true);
}

void HtmlConverter::endPreformatted() {
    if (preformattedDepth_ == 0) {
        return;
    }
    emit(FlatFileCode::CR);
    if (--preformattedDepth_ == 0) {
        tokenizer_->setPreformatted(false);
        lineWidth_ = 0;
        recordBreak("");
    } else {
        emit(FlatFileCode::HR);
        emit(FlatFileCode::LW, lineWidth_);
        writePreformattedFont();
    }
}

void HtmlConverter::writePreformattedFont() {
    emit(FlatFileCode::FT, FontRecord{"Courier New", 1, 0});
    emit(FlatFileCode::PT, 10);
}

void HtmlConverter::handleList(ElementKind kind, TagFlag flag) {
    int depth = static_cast<int>(std::min<size_t>(listStack_.size(), 32767));
    bool start = flag == TagFlag::Start;
    switch (kind) {
        case ElementKind::Dl:
        case ElementKind::Dir:
        case ElementKind::Menu:
        case ElementKind::Ol:
        case ElementKind::Ul: {
            ListType type = ListTypeOf(kind);
            recordBreak("");
            if (start) {
                listStack_.push_back({type});
                break;
            }
            auto innermost = std::find_if(listStack_.rbegin(), listStack_.rend(),
                                          [type](const ListLevel& l) { return l.type == type; });
            if (innermost != listStack_.rend()) {
                listStack_.erase(std::next(innermost).base());
            }
            break;
        }
        case ElementKind::Dt:
        case ElementKind::Dd:
            if (start) {
                emit(FlatFileCode::HR);
                writeIndent((depth + (kind == ElementKind::Dd ? 1 : 0)) * kListIndent, 0);
            }
            break;
        case ElementKind::Li:
            if (start) {
                startListItem();
            }
            break;
        default:
            break;
    }
}

// A list item is a paragraph with a hanging indent, led by its number in an
// ordered list and by a bullet elsewhere.
void HtmlConverter::startListItem() {
    if (tokenizer_->previous().kind != ElementKind::P) {
        emit(FlatFileCode::HR);
    }
    writeIndent(static_cast<int>(std::min<size_t>(listStack_.size(), 32767)) * kListIndent,
                kHangingIndent);
    if (!listStack_.empty() && listStack_.back().type == ListType::Ol) {
        char number[16];
        std::snprintf(number, sizeof number, "%d.", ++listStack_.back().counter);
        writer_.writeText(number);
    } else {
        emit(FlatFileCode::FT, FontRecord{"Symbol", 1, 3});
        writer_.writeChar(kSymbolBullet);
        emit(FlatFileCode::FT);
    }
    emit(FlatFileCode::TB);
}

void HtmlConverter::writeIndent(int left, int firstLine) {
    emit(FlatFileCode::IN, IndentRecord{ClampTwips(left), ClampTwips(firstLine), 0});
}

void HtmlConverter::handleCharacterStyle(ElementKind kind, TagFlag flag) {
    auto named = [&](const char* name) {
        flag == TagFlag::Start ? openNamedStyle(name) : closeNamedStyle(name);
    };
    switch (kind) {
        case ElementKind::B:
            setStyle(Bold, FlatFileCode::BD, flag);
            break;
        case ElementKind::I:
            setStyle(Italic, FlatFileCode::IT, flag);
            break;
        case ElementKind::U:
            setStyle(Underline, FlatFileCode::UN, flag);
            break;
        case ElementKind::Cite:
            named("Citation");
            break;
        case ElementKind::Code:
            named("\"Code Example\"");
            break;
        case ElementKind::Em:
            named("Emphasis");
            break;
        case ElementKind::Kbd:
            named("Keyboard");
            break;
        case ElementKind::Samp:
            named("Sample");
            break;
        case ElementKind::Strong:
            named("\"Strong Emphasis\"");
            break;
        case ElementKind::Tt:
            named("Typewriter");
            break;
        case ElementKind::Var:
            named("Variable");
            break;
        default:
            break;
    }
}

void HtmlConverter::setStyle(StyleFlag style, FlatFileCode code, TagFlag flag) {
    if (flag == TagFlag::Start) {
        styleFlags_ |= style;
        emit(code, ToggleOn);
    } else {
        styleFlags_ &= ~style;
        emit(code, ToggleOff);
    }
}

void HtmlConverter::openNamedStyle(std::string_view name) {
    auto style = std::find_if(namedStyles_.begin(), namedStyles_.end(),
                              [name](const NamedStyle& s) { return s.name == name; });
    if (style == namedStyles_.end()) {
        style = namedStyles_.insert(namedStyles_.end(), NamedStyle{std::string(name)});
    }
    ++style->count;
    emit(FlatFileCode::FD, FieldRecord{1, name});
}

void HtmlConverter::closeNamedStyle(std::string_view name) {
    auto style = std::find_if(namedStyles_.begin(), namedStyles_.end(),
                              [name](const NamedStyle& s) { return s.name == name; });
    if (style == namedStyles_.end()) {
        return;
    }
    emit(FlatFileCode::FD, FieldRecord{2, name});
    if (style->count > 0) {
        --style->count;
    }
    if (style->count == 0) {
        namedStyles_.erase(style);
    }
}

}  // namespace gtrx
