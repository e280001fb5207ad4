/*
 * Reads one UTF-8 character from either end of a byte string: the forward decoder checks a
 * sequence strictly, and the backward reader only looks for a lead byte and leaves the judgement
 * to that decoder.
 */
#include "html/utf8.h"

namespace gtrx {

size_t DecodeUtf8(std::string_view bytes, uint32_t* cp) {
    if (bytes.empty()) {
        return 0;
    }
    auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned char lead = byte(0);
    if (lead < 0x80) {
        *cp = lead;
        return 1;
    }
    size_t length;
    uint32_t value;
    uint32_t smallest;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        smallest = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() < length) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if (!IsUtf8Continuation(byte(i))) {
            return 0;
        }
        // Each continuation byte adds six bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
        value = (value << 6) | (byte(i) & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    *cp = value;
    return length;
}

uint32_t LastUtf8Character(std::string_view text) {
    size_t start = text.size();
    while (start > 0 && text.size() - start < 4) {
        --start;
        if (!IsUtf8Continuation(static_cast<unsigned char>(text[start]))) {
            break;
        }
    }
    uint32_t cp = 0;
    // The sequence must reach the very end: C3 A9 80 decodes as two bytes of three, so the answer
    // is 0.
    return start < text.size() && DecodeUtf8(text.substr(start), &cp) == text.size() - start ? cp
                                                                                             : 0;
}

}  // namespace gtrx
