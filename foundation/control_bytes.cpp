/*
 * Escapes control bytes in two passes: the first returns text without any as a plain copy, the
 * second rebuilds the rest.
 */
#include "foundation/control_bytes.h"

#include <algorithm>

namespace gtrx {
namespace {

bool IsControlByte(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

}  // namespace

std::string EscapeControlBytes(std::string_view text) {
    if (std::none_of(text.begin(), text.end(), [](char c) { return IsControlByte(c); })) {
        return std::string(text);
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size() + 8);
    for (unsigned char c : text) {
        if (IsControlByte(c)) {
            escaped += "\\x";
            // The high four bits come first, so byte 0x1B becomes \x1B.
            escaped += kHex[c >> 4];
            escaped += kHex[c & 0xF];
        } else {
            escaped += static_cast<char>(c);
        }
    }
    return escaped;
}

}  // namespace gtrx
