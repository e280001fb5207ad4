// Standard error as the batch front-end's display, standard input for its
// questions.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/front_end.h"

namespace gtrx {

// The text of a message box as one line: its caption ("Error" for the
// platform's default caption of error boxes), a colon, and its text with the
// line breaks turned into single blanks; the text alone when it begins with
// a caption of its own ("Error:", "Warning:", "Info:").
std::string MessageBoxLine(const MessageBoxRequest& box);

// Lines of text, and on a terminal one progress line below them that is
// rewritten in place.
class Console {
  public:
    // live: out is a terminal, so the progress line is shown.
    Console(std::FILE* out, std::FILE* in, bool live) : out_(out), in_(in), live_(live) {}
    ~Console() { clearProgress(); }
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    bool live() const { return live_; }
    // Columns of the terminal; 80 when unknown.
    size_t width() const;

    // Writes text as a line of its own, above the progress line. Here and
    // in the progress line, control bytes are escaped (EscapeControlBytes):
    // the texts carry URLs and servers' words.
    void printLine(std::string_view text);
    // Shows text as the progress line; nothing unless live.
    void showProgress(const std::string& text);
    void clearProgress();

    // Prints question and reads the answer: true for one that starts with
    // "y" or "Y"; false for anything else, at the end of input, or when a
    // signal interrupted the read.
    bool askYesNo(std::string_view question);

  private:
    std::FILE* out_;
    std::FILE* in_;
    bool live_;
    std::string progress_;  // the progress line shown, empty when none
};

}  // namespace gtrx
