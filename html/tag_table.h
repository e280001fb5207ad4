// The fixed table that classifies tags and entity references.
#pragma once

#include <cstdint>
#include <string_view>

#include "html/html_token.h"

namespace gtrx {

// The group a kind belongs to.
ElementGroup GroupOfKind(ElementKind kind);

// Whether elements of group lay out blocks (block, list, table and form
// elements), so that the white space of the HTML source around them is no
// text.
inline bool IsLayoutGroup(ElementGroup group) {
    constexpr uint32_t kLayoutGroups = 1u << static_cast<uint32_t>(ElementGroup::Block) |
                                       1u << static_cast<uint32_t>(ElementGroup::List) |
                                       1u << static_cast<uint32_t>(ElementGroup::Form) |
                                       1u << static_cast<uint32_t>(ElementGroup::Table);
    return (kLayoutGroups >> static_cast<uint32_t>(group)) & 1;
}

// Classifies the text of a tag ("<B>", "</UL >", "<P CLASS=x>") or of an
// entity reference ("&amp;"). A tag's whole name counts, ignoring case: it
// ends at white space, "/", ">" or the end of the text, so "<EMBED>" is no
// EM. A name beginning "!--" is a comment. Text that is no tag gives kind
// None. Fills token in place (no struct to return, which the tokenizer's
// inner loop would pay for).
void ClassifyTag(std::string_view text, HtmlToken& token);

}  // namespace gtrx
