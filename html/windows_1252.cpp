/*
 * Maps both ways through one 32-entry table for 0x80 to 0x9F; outside that range byte and code
 * point are the same number.
 */
#include "html/windows_1252.h"

#include <algorithm>
#include <iterator>

namespace gtrx {

// Unicode characters of the bytes 0x80 to 0x9F; the undefined ones keep
// their own number.
static constexpr uint16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

uint32_t Windows1252ToUnicode(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte;
}

int UnicodeToWindows1252(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        return static_cast<int>(cp);
    }
    // The index is the distance from 0x80: U+201C stands at index 19 and gives 0x93. U+0080 is not
    // in the table and gives -1.
    const uint16_t* found = std::find(std::begin(kHighControls), std::end(kHighControls), cp);
    return found == std::end(kHighControls) ? -1 : 0x80 + static_cast<int>(found - kHighControls);
}

}  // namespace gtrx
