// Composing a character with the combining marks that follow it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gtrx {

// The character that base followed by mark composes to ("e" and U+0301 are
// U+00E9), or 0 when they compose to none.
uint32_t Compose(uint32_t base, uint32_t mark);

// Composes *cp with the marks at the start of text (UTF-8) for as long as
// they compose; returns the bytes of text taken.
size_t ComposeFollowingMarks(std::string_view text, uint32_t* cp);

}  // namespace gtrx
