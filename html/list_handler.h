// Lists of an HTML document.
#pragma once

#include <cstdint>
#include <vector>

#include "html/document_writer.h"
#include "html/html_token.h"

namespace gtrx {

// A list item becomes a paragraph with a hanging indent by its list's depth,
// led by its number in an ordered list and by a bullet elsewhere; a
// definition list's terms and definitions are indented paragraphs. Lists
// begin and end with a record break. The writer must outlive the handler.
class ListHandler {
  public:
    explicit ListHandler(DocumentWriter& out) : out_(out) {}

    // A start or end tag of the list group; previous is the token before it.
    void handle(ElementKind kind, TagFlag flag, const HtmlToken& previous);
    bool inList() const { return !stack_.empty(); }

  private:
    enum class ListType : uint32_t { Dl = 1, Dir = 2, Menu = 3, Ol = 4, Ul = 5 };
    struct ListLevel {
        ListType type;
        uint16_t counter = 0;
    };
    static ListType ListTypeOf(ElementKind kind);
    int depth() const;
    void startItem(const HtmlToken& previous);
    void writeIndent(int left, int firstLine);

    DocumentWriter& out_;
    std::vector<ListLevel> stack_;  // innermost last
};

}  // namespace gtrx
