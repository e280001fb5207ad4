// Lists of an HTML document.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "html/document_writer.h"
#include "html/html_token.h"
#include "html/list_item_counter.h"

namespace gtrx {

// A list item becomes a paragraph with a hanging indent by its list's depth,
// led by its number in an ordered list and by a bullet elsewhere; a
// definition list's terms and definitions are indented paragraphs. Lists
// begin and end with a record break. An ordered list counts from its START
// (1 by default), down from it when REVERSED (from its number of items
// without a START), in the numbers its TYPE names ("1", "a", "A", "i",
// "I"); an item's VALUE sets its own number and those after it. The writer
// and the counter of items must outlive the handler.
class ListHandler {
  public:
    ListHandler(DocumentWriter& out, ListItemCounter& items) : out_(out), items_(items) {}

    // A start or end tag of the list group, with its text; previous is the
    // token before it.
    void handle(ElementKind kind, TagFlag flag, std::string_view text, const HtmlToken& previous);
    bool inList() const { return !stack_.empty(); }
    // A further paragraph of the list item, indented as its text is, once
    // its line holds text or a block of the item has ended on it; none while
    // the line holds nothing yet or only the item's number.
    void continueItem();
    // A block of the item that wrote a line ended: what follows it is a
    // further paragraph, once content follows.
    void endBlockOfItem();

  private:
    enum class ListType : uint32_t { Dl = 1, Dir = 2, Menu = 3, Ol = 4, Ul = 5 };
    struct ListLevel {
        ListType type;
        int32_t next = 1;  // the number of the next item
        int32_t step = 1;  // -1 when reversed
        char numbering = '1';
    };
    static ListType ListTypeOf(ElementKind kind);
    ListLevel listLevelOf(ListType type, std::string_view text);
    int depth() const;
    void startItem(std::string_view text, const HtmlToken& previous);
    void writeNumber(ListLevel& list, std::string_view text);
    void writeIndent(int left, int firstLine);

    DocumentWriter& out_;
    ListItemCounter& items_;
    uint32_t orderedLists_ = 0;     // OL start tags so far
    std::vector<ListLevel> stack_;  // innermost last
    int itemIndent_ = 0;            // twips: the left indent of the item's text
};

}  // namespace gtrx
