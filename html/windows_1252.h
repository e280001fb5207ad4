// Windows-1252, the 8-bit character set of the flat file.
#pragma once

#include <cstdint>
#include <string_view>

namespace gtrx {

// The Unicode character of a Windows-1252 byte. The five bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the control
// characters of the same number, so that every byte survives a round trip.
uint32_t Windows1252ToUnicode(unsigned char byte);

// The Windows-1252 byte of cp, or -1 when the code page has none.
int UnicodeToWindows1252(uint32_t cp);

// A readable stand-in, in Windows-1252 bytes, for a character the code page
// lacks: letters without their accents ("a" for U+0101), Greek and Cyrillic
// letters spelt in Latin ones, "->" for U+2192, "<=" for U+2264, nothing for
// invisible characters (joiners, combining marks, the byte-order mark), and
// "?" for everything else.
std::string_view Windows1252Fallback(uint32_t cp);

}  // namespace gtrx
