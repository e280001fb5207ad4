// The flat file's character set on screen and in dumps.
#pragma once

#include <string>
#include <string_view>

namespace gtrx {

// Windows-1252 text as UTF-8. Bytes that name no character there (and
// control bytes other than the tab) become U+FFFD.
std::string Windows1252ToUtf8(std::string_view text);

// Appends the UTF-8 form of code point c to out.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace gtrx
