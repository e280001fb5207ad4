/*
 * Works on single bytes and knows no encoding. Each byte goes through unsigned char before it is
 * classified or shifted, because a plain char may be negative from 0x80 up, which tolower does not
 * accept and which would index kHex wrongly.
 */
#include "netlib/text_helpers.h"

#include <ctype.h>

#include <algorithm>

namespace trovel {
namespace {

bool IsControl(unsigned char byte) {
    return byte < ' ' || byte == 0x7f;
}

}  // namespace

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    return lowered;
}

std::vector<std::string_view> SplitAtRuns(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> pieces;
    size_t start = text.find_first_not_of(separators);
    while (start != std::string_view::npos) {
        // With no separator left, end is npos: substr then stops at the end of text, and the next
        // search from npos finds nothing, which ends the loop. Text that is empty or all
        // separators never enters it.
        size_t end = text.find_first_of(separators, start);
        pieces.push_back(text.substr(start, end - start));
        start = text.find_first_not_of(separators, end);
    }
    return pieces;
}

bool HasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return IsControl(static_cast<unsigned char>(c)); });
}

bool HasBlankOrControl(std::string_view text) {
    return text.find(' ') != std::string_view::npos || HasControlCharacter(text);
}

std::string PercentEncoded(std::string_view text, bool (*mustEncode)(unsigned char byte)) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (mustEncode(byte)) {
            encoded += '%';
            // High four bits first: 0x2f becomes "%2F".
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0xf];
        } else {
            encoded += c;
        }
    }
    return encoded;
}

}  // namespace trovel
