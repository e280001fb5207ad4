// Byte-string helpers of the HTML conversion. Characters are single bytes;
// the classes are ASCII's, so bytes above 127 belong to none.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gtrx {

namespace ascii {

enum Class : uint8_t {
    kSpace = 1,
    kDigit = 2,
    kLetter = 4,
    kHexLetter = 8,
    kPunctuation = 16,
};

// The classes of each byte, and each byte in capitals: one load in the
// converter's inner loops instead of a chain of comparisons.
inline constexpr std::array<uint8_t, 256> kClasses = [] {
    std::array<uint8_t, 256> classes{};
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) {
        classes[c] |= kSpace;
    }
    for (int c = 0; c < 128; ++c) {
        if (c >= '0' && c <= '9') {
            classes[c] |= kDigit;
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            classes[c] |= kLetter;
            if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) {
                classes[c] |= kHexLetter;
            }
        } else if (c >= '!' && c <= '~') {
            classes[c] |= kPunctuation;
        }
    }
    return classes;
}();

inline constexpr std::array<unsigned char, 256> kUpper = [] {
    std::array<unsigned char, 256> upper{};
    for (int c = 0; c < 256; ++c) {
        upper[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    return upper;
}();

}  // namespace ascii

inline bool IsAsciiSpace(unsigned char c) {
    return ascii::kClasses[c] & ascii::kSpace;
}
inline bool IsAsciiDigit(unsigned char c) {
    return ascii::kClasses[c] & ascii::kDigit;
}
inline bool IsAsciiLetter(unsigned char c) {
    return ascii::kClasses[c] & ascii::kLetter;
}
inline bool IsAsciiHexDigit(unsigned char c) {
    return ascii::kClasses[c] & (ascii::kDigit | ascii::kHexLetter);
}
inline bool IsAsciiPunctuation(unsigned char c) {
    return ascii::kClasses[c] & ascii::kPunctuation;
}
inline unsigned char AsciiUpper(unsigned char c) {
    return ascii::kUpper[c];
}

inline bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (AsciiUpper(text[i]) != AsciiUpper(prefix[i])) {
            return false;
        }
    }
    return true;
}

// text without the white space around it.
inline std::string_view TrimmedAsciiSpace(std::string_view text) {
    while (!text.empty() && IsAsciiSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsAsciiSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A length in twips as the flat file holds it, cut to 16 bits.
inline int16_t ClampTwips(int value) {
    return static_cast<int16_t>(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
}

// The position of the first occurrence of needle in text at or after from,
// ignoring case; npos when there is none.
size_t FindIgnoringCase(std::string_view text, std::string_view needle, size_t from = 0);

}  // namespace gtrx
