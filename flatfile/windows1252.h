// The flat file's 8-bit character set, Windows-1252, and the UTF-8 the
// reader gives its text in.
#pragma once

#include <string>
#include <string_view>

namespace gtrx {

// The character that byte stands for in Windows-1252; U+FFFD for the five
// bytes that name none there.
char32_t Windows1252Character(unsigned char byte);

// Appends the UTF-8 form of code point c to out; surrogates and numbers past
// U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, char32_t c);

// Appends Windows-1252 bytes to out as UTF-8. Control bytes other than the
// tab become U+FFFD.
void AppendWindows1252AsUtf8(std::string& out, std::string_view bytes);

// Windows-1252 text (names and paths in codes) as UTF-8.
std::string Windows1252ToUtf8(std::string_view bytes);

}  // namespace gtrx
