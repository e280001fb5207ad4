// Outside text made safe to write where one line is one record: a log, a
// terminal.
#pragma once

#include <string>
#include <string_view>

namespace gtrx {

// text with every control byte (below 0x20, and DEL) written "\xHH" (two
// capital hex digits), so that text from outside (a URL, a server's reply)
// can neither start a line of its own nor send a terminal escape sequence.
// Every other byte stays as it is.
std::string EscapeControlBytes(std::string_view text);

}  // namespace gtrx
