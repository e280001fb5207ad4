// The library's string table: the text of every error id.
#pragma once

#include <stdint.h>

namespace trovel {

// The text of error id, or "" for an id without a text.
const char* ErrorText(uint32_t id);

}  // namespace trovel
