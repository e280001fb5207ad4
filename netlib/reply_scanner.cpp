/*
 * Finds the end of a reply whose bytes may arrive in pieces of any size. Take gathers the start of
 * the current line across calls, and EndLine judges it at each LF and moves the state on. Neither
 * the complete nor the unframed state is ever left, so each reply needs a new scanner.
 */
#include "netlib/reply_scanner.h"

namespace trovel {
namespace {

constexpr size_t kCodeLength = 3;

bool StartsWithCode(std::string_view lineStart) {
    if (lineStart.size() < kCodeLength) {
        return false;
    }
    for (size_t i = 0; i < kCodeLength; ++i) {
        if (lineStart[i] < '0' || lineStart[i] > '9') {
            return false;
        }
    }
    return true;
}

// What follows the code: the line ends after "ddd" when there is nothing.
char AfterCode(std::string_view lineStart) {
    return lineStart.size() > kCodeLength ? lineStart[kCodeLength] : '\n';
}

// A line that ends a reply: its code, then a blank, or nothing (RFC 5321
// lets the text go).
bool IsLastLine(std::string_view lineStart) {
    // The CR of a CR LF line end is stored like any other byte, so a bare "250" may be followed by
    // it here.
    char after = AfterCode(lineStart);
    return after == ' ' || after == '\r' || after == '\n';
}

}  // namespace

size_t ReplyScanner::Take(std::string_view arrived) {
    for (size_t i = 0; i < arrived.size(); ++i) {
        if (state_ == State::kUnframed) {
            break;
        }
        if (arrived[i] == '\n') {
            EndLine();
            if (complete()) {
                // Bytes after this LF are left to the caller: of the 8 bytes "220 a\r\nX" the
                // reply takes 7.
                return i + 1;
            }
        } else if (lineStart_.size() <= kCodeLength) {
            // The test lets in a fourth byte, the one after the code, which decides between "250-"
            // and "250 ".
            lineStart_ += arrived[i];
        }
    }
    return arrived.size();
}

void ReplyScanner::EndLine() {
    std::string_view line = lineStart_;
    switch (state_) {
        case State::kFirstLine:
            if (syntax_ == ReplySyntax::kOneLine || (StartsWithCode(line) && IsLastLine(line))) {
                state_ = State::kComplete;
            } else if (StartsWithCode(line) && AfterCode(line) == '-') {
                code_ = line.substr(0, kCodeLength);
                state_ = State::kMoreLines;
            } else {
                state_ = State::kUnframed;
            }
            break;
        case State::kMoreLines:
            // Inner lines may hold anything: in a reply opened by "250-", neither "250-x" nor "123
            // x" ends it, but "250 x" does.
            if (line.starts_with(code_) && IsLastLine(line)) {
                state_ = State::kComplete;
            }
            break;
        case State::kUnframed:
        case State::kComplete:
            break;
    }
    lineStart_.clear();
}

}  // namespace trovel
