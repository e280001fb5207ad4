// The text of a fixed-size, NUL-terminated field such as those of a
// FetchRecord, and bounded copies into one.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

namespace gtrx {

// A field that fills its whole size without a terminator yields all of its
// bytes, never more.
template <size_t N>
std::string_view FieldText(const char (&field)[N]) {
    return std::string_view(field, strnlen(field, N));
}

// Copies text into field, cut to N - 1 bytes and always terminated.
template <size_t N>
void CopyField(char (&field)[N], std::string_view text) {
    size_t length = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

}  // namespace gtrx
