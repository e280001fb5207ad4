// The text runs of an HTML document.
#pragma once

#include <string>
#include <string_view>

#include "html/document_writer.h"
#include "html/html_token.h"

namespace gtrx {

// A text run ends a line of the flat file. Outside PRE its white space
// collapses to single spaces; inside, line feeds and tabs stay. Line ends
// alone are layout of the HTML source outside PRE unless text came just
// before; after an inline element they still part the words around it, so
// they are owed as a space to text that follows before the next block.
// References inside the run (which double quotes kept from becoming tokens
// of their own) are decoded. The writer must outlive the handler.
class TextHandler {
  public:
    explicit TextHandler(DocumentWriter& out) : out_(out) {}

    // A text token; previous is the token before it.
    void handle(std::string_view text, const HtmlToken& previous, bool preformatted);

  private:
    void writePreformattedText(std::string_view text);
    void writeCollapsedText(std::string_view text, bool leadingSpace);

    DocumentWriter& out_;
    std::string paddedText_;     // room for a text token between a byte and a block
    std::string collapsedText_;  // room for it with its white space collapsed, and a block
};

}  // namespace gtrx
