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

// Where a reference stands: attribute values do not read a name without its
// ";" that a letter, a digit or "=" follows ("?a=1&copy=2"), text does.
enum class ReferenceContext { Text, Attribute };

// The longest reference there may be after its "&".
constexpr size_t kLongestReference = 40;

// The length of the character reference that text begins with, text being
// what follows an "&", or 0 when the "&" begins none and is a character of
// its own: a "#" followed by decimal digits, or by "x" and hexadecimal
// digits, and the ";" after them if there is one (or by a name, read as the
// name); a name of HTML with its
// ";"; else the longest of the names that HTML reads without their ";"
// ("&copy 2024", "&notit;" is "¬it;"), as the HTML standard reads them.
size_t ReferenceLength(std::string_view text, ReferenceContext context);

// The characters of a reference, text being what follows its "&"
// ("eacute;", "eacute", "#233;", "#x2014;"). Names are those of HTML
// (case-sensitive); a "#" before a name is ignored ("#lt;" is "lt;"). A
// number ends at its first non-digit; one that is no character (beyond
// U+10FFFF, or a surrogate) stands for U+FFFD, and 0x80 to 0x9F for the
// Windows-1252 characters of those bytes. None for an unknown name and for
// the number 0.
std::optional<ReferencedCharacters> ReadCharacterReference(std::string_view text);

// text with every reference (ReferenceLength) replaced by its characters in
// UTF-8 ("a&amp;b" is "a&b"); everything else stays as it is.
std::string DecodeCharacterReferences(std::string_view text, ReferenceContext context);
// The same into decoded, which it replaces, keeping its room.
void DecodeCharacterReferences(std::string_view text, ReferenceContext context,
                               std::string& decoded);

}  // namespace gtrx
