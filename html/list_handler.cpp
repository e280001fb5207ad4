/*
 * Turns list tags into indented records of the flat file. A list's start tag pushes a level onto a
 * stack and its end tag takes one off; an item reads its indent from the stack's depth and its
 * marker from the innermost level. The item's left indent is kept after its tag, since later
 * paragraphs of the item are written at it. Ordered lists are numbered as their start tags arrive,
 * which is how the item counter, reading the document separately, identifies them.
 */
#include "html/list_handler.h"

#include <algorithm>
#include <optional>
#include <string>

#include "html/list_numbers.h"
#include "html/tag_attributes.h"
#include "html/text_util.h"

namespace gtrx {
namespace {

constexpr int kListIndent = 720;  // half an inch per level
constexpr int kHangingIndent = -360;
constexpr unsigned char kSymbolBullet = 0xB7;

}  // namespace

ListHandler::ListType ListHandler::ListTypeOf(ElementKind kind) {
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

// Each OL takes an ordinal, REVERSED or not, to stay in step with the counter's own count of OL
// start tags. With a START the counter is not asked: a reversed list from 5 runs 5, 4, 3.
ListHandler::ListLevel ListHandler::listLevelOf(ListType type, std::string_view text) {
    ListLevel list{type};
    if (type != ListType::Ol) {
        return list;
    }
    // A reversed list without a START counts down from its number of items,
    // which lie ahead; should they not be found, it counts up from 1.
    uint32_t ordinal = orderedLists_++;
    bool reversed = RawAttributeValue("REVERSED", text).has_value();
    if (std::optional<std::string> start = AttributeValue("START", text)) {
        list.next = ReadDecimal(*start);
        list.step = reversed ? -1 : 1;
    } else if (reversed) {
        if (std::optional<int32_t> items = items_.itemsOf(ordinal)) {
            list.next = *items;
            list.step = -1;
        }
    }
    if (std::optional<std::string> numbering = AttributeValue("TYPE", text)) {
        list.numbering = NumberingOfType(*numbering);
    }
    return list;
}

int ListHandler::depth() const {
    // The cap keeps indents within int: 32767 levels, plus one for a DD, times 720 is 23,592,960.
    return static_cast<int>(std::min<size_t>(stack_.size(), 32767));
}

void ListHandler::handle(ElementKind kind, TagFlag flag, std::string_view text,
                         const HtmlToken& previous) {
    bool start = flag == TagFlag::Start;
    switch (kind) {
        case ElementKind::Dl:
        case ElementKind::Dir:
        case ElementKind::Menu:
        case ElementKind::Ol:
        case ElementKind::Ul: {
            ListType type = ListTypeOf(kind);
            out_.recordBreak("");
            if (start) {
                stack_.push_back(listLevelOf(type, text));
                break;
            }
            auto innermost = std::find_if(stack_.rbegin(), stack_.rend(),
                                          [type](const ListLevel& l) { return l.type == type; });
            // The reverse iterator is turned into a forward one at the same element, so just that
            // level goes and lists opened inside it stay: with a UL and then an OL open, a UL end
            // tag leaves the OL. Without an open list of the type, the stack is unchanged.
            if (innermost != stack_.rend()) {
                stack_.erase(std::next(innermost).base());
            }
            // What follows an inner list belongs to the outer item again: closing the second of
            // two levels takes the indent from 1440 back to 720.
            itemIndent_ = depth() * kListIndent;
            break;
        }
        case ElementKind::Dt:
        case ElementKind::Dd:
            if (start) {
                out_.emit(FlatFileCode::HR);
                itemIndent_ = (depth() + (kind == ElementKind::Dd ? 1 : 0)) * kListIndent;
                writeIndent(itemIndent_, 0);
                out_.markLine();
            }
            break;
        case ElementKind::Li:
            if (start) {
                startItem(text, previous);
            }
            break;
        default:
            break;
    }
}

void ListHandler::startItem(std::string_view text, const HtmlToken& previous) {
    // A P start tag has begun the item's paragraph; its end tag has not.
    if (previous.kind != ElementKind::P || previous.endFlag != TagFlag::Start) {
        out_.emit(FlatFileCode::HR);
    }
    itemIndent_ = depth() * kListIndent;
    // The marker hangs to the left of the text: at depth 1 the text is at 720 twips and the marker
    // at 360.
    writeIndent(itemIndent_, kHangingIndent);
    if (!stack_.empty() && stack_.back().type == ListType::Ol) {
        writeNumber(stack_.back(), text);
    } else {
        out_.emit(FlatFileCode::FT, FontRecord{"Symbol", 1, 3});
        out_.writePlainText(std::string_view(reinterpret_cast<const char*>(&kSymbolBullet), 1));
        out_.emit(FlatFileCode::FT);
    }
    out_.emit(FlatFileCode::TB);
    out_.markLine();
}

// The level is taken by reference so that its next number carries over to the following item:
// VALUE 7 in a reversed list writes "7." and leaves 6.
void ListHandler::writeNumber(ListLevel& list, std::string_view text) {
    if (std::optional<std::string> value = AttributeValue("VALUE", text)) {
        list.next = ReadDecimal(*value);
    }
    out_.writePlainText(ListNumber(list.next, list.numbering) + ".");
    // At either end of the int32_t range the number stays as it is, since a step could overflow.
    list.next += list.next == INT32_MIN || list.next == INT32_MAX ? 0 : list.step;
}

void ListHandler::continueItem() {
    DocumentWriter::Line line = out_.line();
    if (line == DocumentWriter::Line::Content || line == DocumentWriter::Line::ParagraphOwed) {
        out_.emit(FlatFileCode::HR);
        writeIndent(itemIndent_, 0);
    }
}

void ListHandler::endBlockOfItem() {
    out_.oweParagraph(IndentRecord{ClampTwips(itemIndent_), 0, 0});
}

void ListHandler::writeIndent(int left, int firstLine) {
    out_.emit(FlatFileCode::IN, IndentRecord{ClampTwips(left), ClampTwips(firstLine), 0});
}

}  // namespace gtrx
