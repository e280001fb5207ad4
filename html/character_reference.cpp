/*
 * Turns character references into code points and UTF-8 text. DecodeCharacterReferences finds each
 * "&" with a ";" close behind it and hands what lies between to ReadCharacterReference, which
 * reads a number itself and looks a name up in the table of named references. What cannot be read
 * stays in the text as written.
 */
#include "html/character_reference.h"

#include <algorithm>

#include "html/named_references.h"
#include "html/text_util.h"
#include "html/utf8.h"
#include "html/windows_1252.h"

namespace gtrx {
namespace {

// Counted from the byte after the "&": at most 39 bytes may stand before the ";", so a stray "&"
// is not paired with a distant one.
constexpr size_t kLongestReference = 40;

// The number that digits begin with, saturating beyond Unicode's range.
uint32_t ReadNumber(std::string_view digits, uint32_t base) {
    uint32_t value = 0;
    for (unsigned char c : digits) {
        uint32_t digit;
        if (IsAsciiDigit(c)) {
            digit = c - '0';
        } else if (base == 16 && IsAsciiHexDigit(c)) {
            digit = AsciiUpper(c) - 'A' + 10;
        } else {
            break;
        }
        // Capping at each step also prevents overflow: 0x110000 * 16 + 15 still fits 32 bits, and
        // the cap itself lies just past the last character, so CharacterOfNumber replaces it.
        value = std::min<uint32_t>(value * base + digit, 0x110000);
    }
    return value;
}

uint32_t CharacterOfNumber(uint32_t number) {
    if (number > 0x10FFFF || (number >= 0xD800 && number <= 0xDFFF)) {
        return kReplacementCharacter;
    }
    return number >= 0x80 && number < 0xA0 ? Windows1252ToUnicode(number) : number;
}

}  // namespace

std::optional<ReferencedCharacters> ReadCharacterReference(std::string_view text) {
    bool hash = !text.empty() && text[0] == '#';
    if (hash) {
        text.remove_prefix(1);
    }
    // An "x" counts as the hexadecimal sign only before a hexadecimal digit; otherwise the text is
    // looked up as a name. Decimal digits are read as a number even without the "#", so "65;"
    // gives "A".
    bool hexadecimal =
        hash && text.size() > 1 && (text[0] == 'x' || text[0] == 'X') && IsAsciiHexDigit(text[1]);
    if (hexadecimal || (!text.empty() && IsAsciiDigit(text[0]))) {
        uint32_t number = hexadecimal ? ReadNumber(text.substr(1), 16) : ReadNumber(text, 10);
        if (number == 0) {
            return std::nullopt;
        }
        return ReferencedCharacters{CharacterOfNumber(number), 0, true};
    }
    ReferencedCharacters characters;
    std::optional<uint32_t> first = FindNamedReference(text, &characters.second);
    if (!first) {
        return std::nullopt;
    }
    characters.first = *first;
    return characters;
}

std::string DecodeCharacterReferences(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    size_t at = 0;
    for (size_t amp = text.find('&'); amp != std::string_view::npos; amp = text.find('&', at)) {
        decoded.append(text.substr(at, amp - at));
        at = amp + 1;
        size_t semicolon = text.find(';', at);
        std::optional<ReferencedCharacters> characters;
        if (semicolon != std::string_view::npos && semicolon - at < kLongestReference) {
            characters = ReadCharacterReference(text.substr(at, semicolon + 1 - at));
        }
        if (!characters) {
            decoded += '&';
            // Only the "&" is passed over, so a reference before the same ";" is still found: "a &
            // b &lt; c" becomes "a & b < c".
            continue;
        }
        AppendUtf8(decoded, characters->first);
        if (characters->second != 0) {
            AppendUtf8(decoded, characters->second);
        }
        // Decoded characters are not scanned again: "&amp;lt;" becomes "&lt;", not "<".
        at = semicolon + 1;
    }
    decoded.append(text.substr(at));
    return decoded;
}

}  // namespace gtrx
