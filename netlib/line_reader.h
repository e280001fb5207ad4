// Reading a received file line by line, whatever its line ends.
#pragma once

#include <stdio.h>

#include <string>

namespace trovel {

// Longest line the page conversions look at; the rest of a longer line is
// skipped, so that no server can make a line grow without bound.
constexpr size_t kMaxLineLength = 4096;

// Reads the next line of file into line, without its line end (LF, CR LF or
// a lone CR before LF). A line longer than maxLength is cut there and the rest
// of it skipped. False at the end of the file.
bool ReadLine(FILE* file, std::string& line, size_t maxLength = kMaxLineLength);

}  // namespace trovel
