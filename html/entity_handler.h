// Character references of an HTML document.
#pragma once

#include <string_view>

#include "html/document_writer.h"

namespace gtrx {

// Writes the character reference text ("&eacute;", "&#233;", "&#x2014;"):
// the markup characters and two signs as bytes, other characters as
// Windows-1252 codes or their stand-ins. Such a character is the document's
// text: the document's header comes before it. A reference that matches
// nothing, or the number 0, writes nothing.
void WriteCharacterReference(DocumentWriter& out, std::string_view text);

}  // namespace gtrx
