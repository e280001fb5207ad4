/*
 * Turns the start and end tags of block elements into record breaks, paragraph codes and styles on
 * the writer. handle() chooses by element kind, and hands PRE and CENTER to helpers that count
 * nesting, because their width, font and centring last until the outermost element ends.
 * Paragraphs and generic blocks first ask whether a list is open, since within one they must
 * continue the item rather than leave it.
 */
#include "html/block_handler.h"

#include <optional>
#include <string>

#include "html/tag_attributes.h"
#include "html/text_util.h"

namespace gtrx {
namespace {

// In twips, 1440 to the inch: 22 * 1440 = 31680, which still fits an int16_t (at most 32767).
constexpr int16_t kDefaultPreformattedWidth = 31680;  // 22 inches

// The kind must be one of H1 to H6, and these must follow one another in ElementKind, since the
// distance from H1 is the index: H3 gives 2, the third name. The quotes are part of each name.
const char* HeadingName(ElementKind kind) {
    static const char* const kNames[] = {"\"Heading 1\"", "\"Heading 2\"", "\"Heading 3\"",
                                         "\"Heading 4\"", "\"Heading 5\"", "\"Heading 6\""};
    return kNames[static_cast<uint32_t>(kind) - static_cast<uint32_t>(ElementKind::H1)];
}

}  // namespace

void BlockHandler::handle(ElementKind kind, TagFlag flag, std::string_view text) {
    bool start = flag == TagFlag::Start;
    switch (kind) {
        case ElementKind::Address:
        case ElementKind::Blockquote: {
            const char* style = kind == ElementKind::Address ? "Address" : "Blockquote";
            if (start) {
                // The style opens after the break and closes before the next one, so that it never
                // reaches into the records around the element.
                out_.recordBreak("");
                styles_.openNamedStyle(style);
            } else {
                styles_.closeNamedStyle(style);
                out_.recordBreak("");
            }
            break;
        }
        case ElementKind::Center:
            if (start) {
                startCenter();
            } else if (centeringDepth_ > 0) {
                // Only the outermost end turns centring off: at depth 2 the first end tag leaves 1
                // and the text stays centred. An end tag at depth 0 is passed over, as the
                // unsigned count would wrap to 65535.
                out_.setCentered(--centeringDepth_ > 0);
            }
            break;
        case ElementKind::H1:
        case ElementKind::H2:
        case ElementKind::H3:
        case ElementKind::H4:
        case ElementKind::H5:
        case ElementKind::H6:
            // The end tag starts a record without a level, so that the text after a heading does
            // not join it.
            out_.recordBreak(start ? HeadingName(kind) : "");
            break;
        case ElementKind::Hr:
            out_.recordBreak("");
            out_.emit(FlatFileCode::PS, "\"Separator - Top\"");
            out_.emit(FlatFileCode::HR);
            out_.emit(FlatFileCode::PS, "\"Separator - Bottom\"");
            out_.recordBreak("");
            break;
        case ElementKind::Br:
            out_.emit(FlatFileCode::CR);
            break;
        case ElementKind::P:
            // A list item's first paragraph stands beside its number; its
            // others are paragraphs of the item.
            if (!start) {
                break;
            }
            // Within a table cell a paragraph breaks the record even when a list is open.
            if (!lists_.inList() || out_.inCell()) {
                out_.recordBreak("");
            } else {
                lists_.continueItem();
            }
            break;
        case ElementKind::Pre:
            start ? startPreformatted(text) : endPreformatted();
            break;
        case ElementKind::Title:
            out_.recordBreak(start ? "Title" : "");
            break;
        // Named here so that they write nothing; the default below would end the line.
        case ElementKind::Body:
        case ElementKind::Head:
        case ElementKind::Html:
            break;
        default:  // DIV, SECTION, FIGURE, DETAILS, ...
            // In a list item a block is an indented paragraph of the item.
            if (!lists_.inList() || out_.inCell()) {
                out_.endLine();
            } else if (!start) {
                // An end tag on a line that holds no content writes nothing, so empty blocks add
                // no empty paragraphs to the item.
                if (out_.line() == DocumentWriter::Line::Content) {
                    lists_.endBlockOfItem();
                }
            } else {
                lists_.continueItem();
            }
            break;
    }
}

// A nested CENTER starts a paragraph of its own: a record outside lists, a
// paragraph within the item inside one.
void BlockHandler::startCenter() {
    if (centeringDepth_ > 0) {
        lists_.inList() ? out_.emit(FlatFileCode::HR) : out_.recordBreak("");
    }
    out_.emit(FlatFileCode::JU, 1);
    ++centeringDepth_;
    out_.setCentered(true);
}

void BlockHandler::startPreformatted(std::string_view text) {
    // The depth does not count this PRE yet: at 0 it is the outermost and starts a record, while a
    // nested one only starts a paragraph in the record already open.
    if (preformattedDepth_ == 0) {
        out_.emit(FlatFileCode::CR);
        out_.recordBreak("");
    } else {
        out_.emit(FlatFileCode::HR);
    }
    std::optional<std::string> width = AttributeValue("WIDTH", text);
    out_.setLineWidth(width ? ClampTwips(ReadDecimal(*width)) : kDefaultPreformattedWidth);
    out_.emit(FlatFileCode::LW, out_.lineWidth());
    writePreformattedFont();
    ++preformattedDepth_;
}

void BlockHandler::endPreformatted() {
    // An end tag without a start must not lower the count: it would wrap to 65535, and
    // preformatted() would then hold for the text that follows.
    if (preformattedDepth_ == 0) {
        return;
    }
    out_.emit(FlatFileCode::CR);
    if (--preformattedDepth_ == 0) {
        out_.setLineWidth(0);
        out_.recordBreak("");
    } else {
        // The outer PRE goes on in a new paragraph, which gets the width last set and the font
        // again.
        out_.emit(FlatFileCode::HR);
        out_.emit(FlatFileCode::LW, out_.lineWidth());
        writePreformattedFont();
    }
}

// Called wherever a paragraph begins inside PRE: at each start tag, and after the end of a nested
// one.
void BlockHandler::writePreformattedFont() {
    out_.emit(FlatFileCode::FT, FontRecord{"Courier New", 1, 0});
    out_.emit(FlatFileCode::PT, 10);
}

}  // namespace gtrx
