// Bounded copies into the library's fixed-size text fields.
#pragma once

#include <string.h>

#include <string_view>

namespace trovel {

// Copies text into dest, cut to size - 1 bytes and always terminated.
inline void CopyText(char* dest, size_t size, std::string_view text) {
    size_t length = text.size() < size ? text.size() : size - 1;
    memmove(dest, text.data(), length);
    dest[length] = '\0';
}

template <size_t N>
void CopyText(char (&dest)[N], std::string_view text) {
    CopyText(dest, N, text);
}

// The text of a field that its writer should have terminated; an
// unterminated field ends at its last byte.
template <size_t N>
std::string_view FieldText(const char (&field)[N]) {
    return std::string_view(field, strnlen(field, N));
}

}  // namespace trovel
