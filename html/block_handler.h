// Block elements of an HTML document.
#pragma once

#include <cstdint>
#include <string_view>

#include "html/document_writer.h"
#include "html/html_token.h"
#include "html/list_handler.h"
#include "html/style_handler.h"

namespace gtrx {

// Headings and titles start records with named levels, paragraphs start
// records (in a list, indented paragraphs of the item, its first one beside
// its number), the other blocks begin and end lines without adding empty
// ones, a rule is a separator paragraph, PRE a
// fixed-pitch block with its own line width, CENTER centred text. Nothing
// checks nesting. The writer, lists and styles must outlive the handler.
class BlockHandler {
  public:
    BlockHandler(DocumentWriter& out, ListHandler& lists, StyleHandler& styles)
        : out_(out), lists_(lists), styles_(styles) {}

    // A start or end tag of the block group, with its text.
    void handle(ElementKind kind, TagFlag flag, std::string_view text);
    // Whether the text to come stands inside PRE.
    bool preformatted() const { return preformattedDepth_ > 0; }

  private:
    void startCenter();
    void startPreformatted(std::string_view text);
    void endPreformatted();
    void writePreformattedFont();

    DocumentWriter& out_;
    ListHandler& lists_;
    StyleHandler& styles_;
    uint16_t preformattedDepth_ = 0;
    uint16_t centeringDepth_ = 0;
};

}  // namespace gtrx
