/*
 * Takes a file apart byte by byte, storing at most maxLength bytes of a line but consuming all of
 * it up to its LF.
 */
#include "netlib/line_reader.h"

namespace trovel {

bool ReadLine(FILE* file, std::string& line, size_t maxLength) {
    line.clear();
    int c = getc(file);
    // Only EOF before any byte returns false; a last line without LF still counts.
    if (c == EOF) {
        return false;
    }
    for (; c != EOF && c != '\n'; c = getc(file)) {
        if (line.size() < maxLength) {
            line += static_cast<char>(c);
        }
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return true;
}

}  // namespace trovel
