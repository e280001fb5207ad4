/*
 * Turns Windows-1252 bytes into UTF-8. Runs of printable ASCII and tabs are copied whole; each
 * other byte ends a run and goes through AppendUtf8, after a table lookup when it is 0x80 or
 * above.
 */
#include "flatfile/windows1252.h"

namespace gtrx {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// 0x80 to 0x9F, where Windows-1252 differs from Latin-1.
constexpr char32_t kHighControls[32] = {
    0x20AC,       kReplacement, 0x201A, 0x0192, 0x201E, 0x2026,       0x2020, 0x2021,
    0x02C6,       0x2030,       0x0160, 0x2039, 0x0152, kReplacement, 0x017D, kReplacement,
    kReplacement, 0x2018,       0x2019, 0x201C, 0x201D, 0x2022,       0x2013, 0x2014,
    0x02DC,       0x2122,       0x0161, 0x203A, 0x0153, kReplacement, 0x017E, 0x0178,
};

}  // namespace

char32_t Windows1252Character(unsigned char byte) {
    // Byte 0x80 takes entry 0, U+20AC; 0xE9 lies outside the table and is its own code point.
    return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte;
}

void AppendUtf8(std::string& out, char32_t c) {
    // Replaced before the length is chosen, so the replacement takes the three-byte form.
    if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) {
        c = kReplacement;
    }
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC gives E2 82 AC: the top 4 bits, then two groups of 6.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendWindows1252AsUtf8(std::string& out, std::string_view bytes) {
    size_t plain = 0;  // start of the run of printable ASCII not yet copied
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if ((c >= 0x20 && c < 0x7F) || c == '\t') {
            continue;
        }
        out.append(bytes.substr(plain, i - plain));
        // A byte below 0x80 that reaches this line is a control byte or DEL.
        AppendUtf8(out, c >= 0x80 ? Windows1252Character(c) : kReplacement);
        plain = i + 1;
    }
    out.append(bytes.substr(plain));
}

std::string Windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    // Exact for plain ASCII; other bytes take two or three each, and the string grows.
    out.reserve(bytes.size());
    AppendWindows1252AsUtf8(out, bytes);
    return out;
}

}  // namespace gtrx
