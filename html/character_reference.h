// Character references ("&eacute;", "&#233;", "&#xE9;") and what they stand for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gtrx {

struct ReferencedCharacters {
    uint32_t first = 0;
    uint32_t second = 0;  // a few names stand for two characters; 0 when not
    bool numeric = false;
};

// The characters of a reference, text being what follows its "&" up to and
// including its ";" ("eacute;", "#233;", "#x2014;"). Names are those of HTML
// (case-sensitive, with their ";"); a "#" before a name is ignored ("#lt;" is
// "lt;"). A decimal number needs no ";" and ends at its first non-digit; a
// number that is no character (beyond U+10FFFF, or a surrogate) stands for
// U+FFFD, and 0x80 to 0x9F for the Windows-1252 characters of those bytes.
// None for an unknown name and for the number 0.
std::optional<ReferencedCharacters> ReadCharacterReference(std::string_view text);

// text with every reference that ends in ";" replaced by its characters in
// UTF-8 ("a&amp;b" is "a&b"); everything else stays as it is.
std::string DecodeCharacterReferences(std::string_view text);

}  // namespace gtrx
