// Reading and writing UTF-8, the text form the converter works in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gtrx {

constexpr uint32_t kReplacementCharacter = 0xFFFD;

// Writes code point cp (at most 0x10FFFF, no surrogate) as UTF-8 into out,
// which must hold 4 bytes; returns the number of bytes written.
inline size_t EncodeUtf8(uint32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

inline void AppendUtf8(std::string& text, uint32_t cp) {
    char bytes[4];
    text.append(bytes, EncodeUtf8(cp, bytes));
}

// The length of the well-formed UTF-8 sequence at the start of bytes (1 to
// 4), or 0 when none begins there (a stray, overlong, surrogate or cut-off
// sequence). ASCII counts as a sequence of 1. Stores the code point in *cp.
size_t DecodeUtf8(std::string_view bytes, uint32_t* cp);

// The character that UTF-8 text ends with, or 0 when it ends in no
// well-formed one (or is empty).
uint32_t LastUtf8Character(std::string_view text);

inline bool IsUtf8Continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace gtrx
