// Character styles of an HTML document.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "html/document_writer.h"
#include "html/html_token.h"

namespace gtrx {

// B, I and U become bold, italic and underline toggles, which record breaks
// restate; the phrase elements (CITE, CODE, EM, ...) become named style
// spans, counted per name so that nested ones close in turn. The flat file
// has no raised or lowered text: a superscript is written after "^" and a
// subscript after "_" ("2^30", "H_2O"), as plain-text mail writes them; a
// footnote mark in brackets ("[1]") needs none. Nothing closes an element
// left open. The writer must outlive the handler.
class StyleHandler {
  public:
    explicit StyleHandler(DocumentWriter& out) : out_(out) {}

    // A start or end tag of the character-style group.
    void handle(ElementKind kind, TagFlag flag);
    // Named style spans, for the block elements that open one.
    void openNamedStyle(std::string_view name);
    void closeNamedStyle(std::string_view name);

  private:
    struct NamedStyle {
        std::string name;
        uint32_t count = 0;
    };
    void setStyle(DocumentWriter::StyleFlag style, FlatFileCode code, TagFlag flag);

    DocumentWriter& out_;
    std::vector<NamedStyle> namedStyles_;
};

}  // namespace gtrx
