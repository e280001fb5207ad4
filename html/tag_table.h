// The fixed table that classifies tags and entity references.
#pragma once

#include <string_view>

#include "html/html_token.h"

namespace gtrx {

// The group a kind belongs to.
ElementGroup GroupOfKind(ElementKind kind);

// Classifies the text of a tag ("<B>", "</UL >") or of an entity reference
// ("&amp;"). Tag names are matched as prefixes, ignoring case, so "<EMBED>"
// counts as EM; text that is no tag gives kind None.
HtmlToken ClassifyTag(std::string_view text);

}  // namespace gtrx
