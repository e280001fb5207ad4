/*
 * Orders texts for the sorted list by their first differing byte, then by length.
 */
#include "foundation/list_string.h"

namespace gtrx {

int CompareSignedBytes(std::string_view a, std::string_view b) {
    size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        // The signed view puts bytes from 0x80 up before ASCII: 0xE9 counts as -23 and sorts
        // before A, 65.
        auto x = static_cast<signed char>(a[i]);
        auto y = static_cast<signed char>(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

int CSListString::compare(const CSDListItem& other) const {
    return CompareSignedBytes(text_, static_cast<const CSListString&>(other).text_);
}

}  // namespace gtrx
