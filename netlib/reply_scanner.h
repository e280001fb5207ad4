// Where a command reply ends, by the reply syntax of its protocol.
#pragma once

#include <stddef.h>

#include <string>
#include <string_view>

namespace trovel {

enum class ReplySyntax {
    // FTP and SMTP: "ddd text" (or "ddd" alone) is a reply of one line;
    // "ddd-text" opens one of several lines that ends with the line "ddd text".
    kNumbered,
    // NNTP: every reply is one line.
    kOneLine,
};

// Follows one reply as its bytes arrive. A line ends at LF (CR LF or LF
// alone). A numbered reply whose first line does not follow the syntax has
// no end that the scanner can tell: only the peer's silence ends it.
class ReplyScanner {
  public:
    explicit ReplyScanner(ReplySyntax syntax) : syntax_(syntax) {}

    // Takes the bytes that arrived next and returns how many of them belong
    // to the reply: all of them, unless its last line ends inside.
    size_t Take(std::string_view arrived);

    // True once the last line of the reply has been taken.
    bool complete() const { return state_ == State::kComplete; }

  private:
    enum class State { kFirstLine, kMoreLines, kUnframed, kComplete };

    void EndLine();

    ReplySyntax syntax_;
    State state_ = State::kFirstLine;
    std::string code_;       // the code of a reply of several lines
    std::string lineStart_;  // the first four bytes of the line being taken
};

}  // namespace trovel
