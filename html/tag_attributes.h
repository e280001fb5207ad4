// Reading attribute values out of a tag's text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gtrx {

// The value of attribute name in tagText ("<A CLASS=x HREF='y'>"), exactly
// as written, or none when the tag has no such attribute. Attributes are read
// in order after the tag's name; names are compared ignoring case and the
// first attribute of a name counts. A value is double-quoted, single-quoted
// (each running to its closing quote, else to the tag's ">" or end) or bare
// (running to white space or ">"); an attribute without "=" has the empty
// value.
std::optional<std::string_view> RawAttributeValue(std::string_view name, std::string_view tagText);

// As RawAttributeValue, with the character references of the value decoded
// ("a?x=1&amp;y=2" is "a?x=1&y=2").
std::optional<std::string> AttributeValue(std::string_view name, std::string_view tagText);

// What an anchor names: a link (HREF), a place (NAME) and an element
// identifier (ID), each decoded and none when absent or empty.
struct AnchorAttributes {
    std::optional<std::string> href;
    std::optional<std::string> name;
    std::optional<std::string> id;
};

// Reads into anchor, whose strings keep their room from one anchor to the
// next: a page has thousands.
void ReadAnchor(std::string_view tagText, AnchorAttributes& anchor);

struct ImageAttributes {
    // 1 when the source's extension names a known image type (GIF, BMP, JPG,
    // JPE, PCX, TIF, compared over three letters, ignoring case), else 0.
    uint32_t knownExtension = 0;
    std::optional<std::string> alternativeText;
    std::optional<std::string> title;
    std::optional<std::string> source;
    int32_t border = 0;
};

ImageAttributes ReadImage(std::string_view tagText);

// The leading decimal number of text as a C library would read it: blanks,
// an optional sign, digits. No digits give 0; values beyond 32 bits saturate.
int32_t ReadDecimal(std::string_view text);

}  // namespace gtrx
