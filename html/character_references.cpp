// HtmlConverter's handler of character references ("&eacute;", "&#233;").
#include <algorithm>
#include <iterator>

#include "html/html_converter.h"
#include "html/text_util.h"

namespace gtrx {
namespace {

struct NamedCharacter {
    std::string_view name;  // with its ";"
    uint8_t code;           // ISO 8859-1
};

// The markup characters and two signs, written as bytes.
struct WrittenReference {
    std::string_view name;
    std::string_view bytes;
};

constexpr WrittenReference kWrittenReferences[] = {
    {"lt;", "<<"},   {"gt;", ">"},     {"amp;", "&"},
    {"quot;", "\""}, {"reg;", "\xAE"}, {"copy;", "\xA9"},
};

// The letters of HTML 2.0's ISO Latin-1 set.
constexpr NamedCharacter kNamedCharacters[] = {
    {"AElig;", 198},  {"Aacute;", 193}, {"Acirc;", 194},  {"Agrave;", 192}, {"Aring;", 197},
    {"Atilde;", 195}, {"Auml;", 196},   {"Ccedil;", 199}, {"ETH;", 208},    {"Eacute;", 201},
    {"Ecirc;", 202},  {"Egrave;", 200}, {"Euml;", 203},   {"Iacute;", 205}, {"Icirc;", 206},
    {"Igrave;", 204}, {"Iuml;", 207},   {"Ntilde;", 209}, {"Oacute;", 211}, {"Ocirc;", 212},
    {"Ograve;", 210}, {"Oslash;", 216}, {"Otilde;", 213}, {"Ouml;", 214},   {"THORN;", 222},
    {"Uacute;", 218}, {"Ucirc;", 219},  {"Ugrave;", 217}, {"Uuml;", 220},   {"Yacute;", 221},
    {"aacute;", 225}, {"acirc;", 226},  {"aelig;", 230},  {"agrave;", 224}, {"aring;", 229},
    {"atilde;", 227}, {"auml;", 228},   {"ccedil;", 231}, {"eacute;", 233}, {"ecirc;", 234},
    {"egrave;", 232}, {"eth;", 240},    {"euml;", 235},   {"iacute;", 237}, {"icirc;", 238},
    {"igrave;", 236}, {"iuml;", 239},   {"ntilde;", 241}, {"oacute;", 243}, {"ocirc;", 244},
    {"ograve;", 242}, {"oslash;", 248}, {"otilde;", 245}, {"ouml;", 246},   {"szlig;", 223},
    {"thorn;", 254},  {"uacute;", 250}, {"ucirc;", 251},  {"ugrave;", 249}, {"uuml;", 252},
    {"yacute;", 253}, {"yuml;", 255},
};
static_assert(std::size(kNamedCharacters) == 62);

// The decimal number at the start of digits, saturating above 255.
unsigned ReadCharacterNumber(std::string_view digits) {
    unsigned number = 0;
    for (size_t i = 0; i < digits.size() && IsAsciiDigit(digits[i]); ++i) {
        number = std::min(number * 10 + (digits[i] - '0'), 256u);
    }
    return number;
}

}  // namespace

// Names are case-sensitive and matched from the start of the reference; a
// reference that matches nothing, or a number outside 1 to 255, writes
// nothing.
void HtmlConverter::handleEntity(std::string_view text) {
    std::string_view reference = text.substr(1);
    if (!reference.empty() && reference.front() == '#') {
        reference.remove_prefix(1);
    }
    if (!reference.empty() && IsAsciiDigit(reference.front())) {
        unsigned number = ReadCharacterNumber(reference);
        if (number <= 255) {
            emit(FlatFileCode::CH, number);
        }
        return;
    }
    for (const WrittenReference& written : kWrittenReferences) {
        bool matches = written.name == "reg;" ? reference == written.name
                                              : reference.starts_with(written.name);
        if (matches) {
            writer_.writeText(written.bytes);
            return;
        }
    }
    for (const NamedCharacter& named : kNamedCharacters) {
        if (reference.starts_with(named.name)) {
            emit(FlatFileCode::CH, named.code);
            return;
        }
    }
}

}  // namespace gtrx
