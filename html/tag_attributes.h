// Reading attribute values out of a tag's text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gtrx {

// The value of attribute name in tagText, or none. The name is found as the
// first occurrence anywhere in the text, ignoring case (also inside a value
// or a longer name), and counts only when "=" follows it. A quoted value runs
// to the closing quote (else to the first ">", else to the end); an unquoted
// one to white space, ">" or the end.
std::optional<std::string> AttributeValue(std::string_view name, std::string_view tagText);

enum class AnchorType : uint32_t { None = 0, Link = 1, Name = 2 };

struct AnchorAttributes {
    AnchorType type = AnchorType::None;
    std::optional<std::string> value;
};

// The anchor's type from its first attribute (HREF or NAME) and the value
// after the first "=" of the tag. A backslash takes the next character into
// the value. "<A HREF=\"x.html\">" gives link "x.html"; "<A TARGET=_top
// HREF=a.html>" gives type None.
AnchorAttributes ReadAnchor(std::string_view tagText);

struct ImageAttributes {
    // 1 when the source's extension names a known image type (GIF, BMP, JPG,
    // JPE, PCX, TIF, compared over three letters, ignoring case), else 0.
    uint32_t knownExtension = 0;
    std::optional<std::string> alternativeText;
    std::optional<std::string> source;
    int32_t border = 0;
};

ImageAttributes ReadImage(std::string_view tagText);

// The leading decimal number of text as a C library would read it: blanks,
// an optional sign, digits. No digits give 0; values beyond 32 bits saturate.
int32_t ReadDecimal(std::string_view text);

}  // namespace gtrx
