// The text of a fixed-size, NUL-terminated field such as those of a
// FetchRecord. A field that fills its whole size without a terminator yields
// all of its bytes, never more.
#pragma once

#include <cstring>
#include <string_view>

namespace gtrx {

template <size_t N>
std::string_view FieldText(const char (&field)[N]) {
    return std::string_view(field, strnlen(field, N));
}

}  // namespace gtrx
