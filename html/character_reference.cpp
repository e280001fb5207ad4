/*
 * Recognises HTML character references and replaces them with the characters they stand for.
 * ReferenceLength() measures how much of the text after an "&" belongs to a reference,
 * ReadCharacterReference() turns that stretch into one or two characters, and
 * DecodeCharacterReferences() applies both along a whole string. The first two take their text
 * without the "&". Whatever proves to be no reference stays as it was written.
 */
#include "html/character_reference.h"

#include <algorithm>

#include "html/named_references.h"
#include "html/text_util.h"
#include "html/utf8.h"
#include "html/windows_1252.h"

namespace gtrx {
namespace {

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
        // Capping at each digit keeps the next step within 32 bits (0x110000 * 16 + 15 is
        // 0x110000F), however many digits come. The cap itself lies beyond Unicode, so
        // CharacterOfNumber() replaces it.
        value = std::min<uint32_t>(value * base + digit, 0x110000);
    }
    return value;
}

// Surrogates and numbers beyond Unicode become the replacement character. 0x80 to 0x9F are read as
// Windows-1252 bytes, as browsers do: 128 gives the euro sign, U+20AC.
uint32_t CharacterOfNumber(uint32_t number) {
    if (number > 0x10FFFF || (number >= 0xD800 && number <= 0xDFFF)) {
        return kReplacementCharacter;
    }
    return number >= 0x80 && number < 0xA0 ? Windows1252ToUnicode(number) : number;
}

size_t DigitRun(std::string_view text, size_t at, bool hexadecimal) {
    size_t end = at;
    while (end < text.size() &&
           (hexadecimal ? IsAsciiHexDigit(text[end]) : IsAsciiDigit(text[end]))) {
        ++end;
    }
    return end - at;
}

// The names of the markup characters, most of a page's references, known
// without a search of all names.
bool IsMarkupName(std::string_view name) {
    return name == "lt" || name == "gt" || name == "amp" || name == "quot";
}

bool IsAsciiAlphanumeric(unsigned char c) {
    return IsAsciiLetter(c) || IsAsciiDigit(c);
}

}  // namespace

// The length counts the "#" and a closing semicolon, and is 0 when no reference begins here:
// "#233;x" gives 5, "#x41" gives 4.
size_t ReferenceLength(std::string_view text, ReferenceContext context) {
    size_t length = 0;
    if (text.starts_with("#")) {
        bool hexadecimal = text.size() > 1 && (text[1] == 'x' || text[1] == 'X');
        size_t digitsAt = hexadecimal ? 2 : 1;
        size_t digits = DigitRun(text, digitsAt, hexadecimal);
        if (digits == 0) {
            // A name after the "#" is read as the name.
            size_t name = ReferenceLength(text.substr(1), context);
            // "#lt;" gives 3 + 1 = 4, and so does "#xi;", whose "x" no hexadecimal digit follows.
            // A second "#" is refused, so "##65" gives 0.
            return name > 0 && !text.substr(1).starts_with("#") ? name + 1 : 0;
        }
        length = digitsAt + digits;
    } else {
        size_t letters = 0;
        while (letters < text.size() && letters < kLongestReference &&
               IsAsciiAlphanumeric(text[letters])) {
            ++letters;
        }
        uint32_t second;
        // The whole name up to its semicolon is tried first, so that "notin;" is not taken for
        // "not" followed by "in;". The characters found are not needed here, only that the name
        // exists.
        if (letters > 0 && letters < text.size() && text[letters] == ';' &&
            (IsMarkupName(text.substr(0, letters)) ||
             FindNamedReference(text.substr(0, letters + 1), &second))) {
            return letters + 1;
        }
        length = LongestNameWithoutSemicolon(text.substr(0, letters));
        if (length == 0) {
            return 0;
        }
        // In an attribute, a name that runs on without a semicolon is more likely part of a URL:
        // in "?a=1&copy=2" the "copy" is a parameter and must stay.
        if (context == ReferenceContext::Attribute && length < text.size() &&
            (text[length] == '=' || IsAsciiAlphanumeric(text[length]))) {
            return 0;
        }
        return length;
    }
    return length < text.size() && text[length] == ';' ? length + 1 : length;
}

std::optional<ReferencedCharacters> ReadCharacterReference(std::string_view text) {
    bool hash = !text.empty() && text[0] == '#';
    if (hash) {
        text.remove_prefix(1);
    }
    // Hexadecimal needs a digit right after the "x"; otherwise "#xi;" goes on to the names, in
    // step with ReferenceLength().
    bool hexadecimal =
        hash && text.size() > 1 && (text[0] == 'x' || text[0] == 'X') && IsAsciiHexDigit(text[1]);
    if (hexadecimal || (!text.empty() && IsAsciiDigit(text[0]))) {
        uint32_t number = hexadecimal ? ReadNumber(text.substr(1), 16) : ReadNumber(text, 10);
        // Zero gives no character, so "&#0;" is left in the text as written.
        if (number == 0) {
            return std::nullopt;
        }
        return ReferencedCharacters{CharacterOfNumber(number), 0, true};
    }
    ReferencedCharacters characters;
    char withSemicolon[kLongestReference + 1];
    // A name that may go without its semicolon is looked up with one: "copy" becomes "copy;". The
    // size test leaves room for it in the array, which text then views until the lookup is done.
    if (!text.ends_with(';') && text.size() < sizeof withSemicolon &&
        LongestNameWithoutSemicolon(text) == text.size()) {
        text.copy(withSemicolon, text.size());
        withSemicolon[text.size()] = ';';
        text = std::string_view(withSemicolon, text.size() + 1);
    }
    std::optional<uint32_t> first = FindNamedReference(text, &characters.second);
    if (!first) {
        return std::nullopt;
    }
    characters.first = *first;
    return characters;
}

std::string DecodeCharacterReferences(std::string_view text, ReferenceContext context) {
    std::string decoded;
    DecodeCharacterReferences(text, context, decoded);
    return decoded;
}

// The text must not lie in decoded, which is cleared before the text is read.
void DecodeCharacterReferences(std::string_view text, ReferenceContext context,
                               std::string& decoded) {
    decoded.clear();
    decoded.reserve(text.size());
    size_t at = 0;
    for (size_t amp = text.find('&'); amp != std::string_view::npos; amp = text.find('&', at)) {
        decoded.append(text.substr(at, amp - at));
        at = amp + 1;
        size_t length = ReferenceLength(text.substr(at), context);
        std::optional<ReferencedCharacters> characters;
        if (length > 0) {
            characters = ReadCharacterReference(text.substr(at, length));
        }
        if (!characters) {
            // Only the "&" is written and the search goes on right behind it, so that a reference
            // there is still found: "&&lt;" gives "&<".
            decoded += '&';
            continue;
        }
        AppendUtf8(decoded, characters->first);
        // Some names stand for two characters; 0 means there is no second.
        if (characters->second != 0) {
            AppendUtf8(decoded, characters->second);
        }
        // What was decoded is not looked at again: "&amp;lt;" gives "&lt;", not "<".
        at += length;
    }
    decoded.append(text.substr(at));
}

}  // namespace gtrx
