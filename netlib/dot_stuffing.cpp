#include "netlib/dot_stuffing.h"

namespace trovel {

void DotStuffing::Take(std::string_view piece, std::string& out) {
    for (char c : piece) {
        if (lineStart_ && c == '.') {
            out += '.';
        }
        out += c;
        lineStart_ = c == '\n';
    }
}

void DotStuffing::Finish(std::string& out) const {
    out += lineStart_ ? ".\r\n" : "\r\n.\r\n";
}

}  // namespace trovel
