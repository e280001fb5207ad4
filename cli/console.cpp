/*
 * Writes text lines so that a progress line, when one is shown, stays below them. The methods
 * share progress_, which mirrors what the terminal's last line holds: printLine erases that line,
 * writes its text and draws it again, while askYesNo removes it before the question. Only a live
 * console fills progress_, so elsewhere no erase sequence is written.
 */
#include "cli/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "foundation/control_bytes.h"

namespace gtrx {
namespace {

constexpr size_t kDefaultWidth = 80;
constexpr char kEraseLine[] = "\r\033[K";

std::string_view DefaultCaption(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return "Information";
        case MessageIcon::Exclamation:
            return "Warning";
        case MessageIcon::Question:
            return "Question";
        case MessageIcon::Stop:
            break;
    }
    return "Error";
}

// Line breaks (and runs of them) become one blank.
std::string OneLine(std::string_view text) {
    std::string line;
    bool inBreak = false;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            inBreak = true;
            continue;
        }
        // A break becomes a blank only once another character follows and neither side has a blank
        // already: "Error:\r\n\r\nno host" gives "Error: no host", and breaks at the start vanish.
        if (inBreak && !line.empty() && line.back() != ' ' && c != ' ') {
            line += ' ';
        }
        inBreak = false;
        line += c;
    }
    while (!line.empty() && line.back() == ' ') {
        line.pop_back();
    }
    return line;
}

}  // namespace

// A text that names its own kind ("Error:  Could not retrieve URL...") needs
// no caption before it.
std::string MessageBoxLine(const MessageBoxRequest& box) {
    std::string text = OneLine(box.text);
    for (std::string_view kind : {"Error:", "Warning:", "Info:"}) {
        if (text.starts_with(kind)) {
            return text;
        }
    }
    std::string caption = box.caption.empty() ? std::string(DefaultCaption(box.icon)) : box.caption;
    return caption + ": " + text;
}

size_t Console::width() const {
    winsize size{};
    // The call fails when out_ is no terminal, and a terminal may report 0 columns; both lead to
    // the default.
    if (ioctl(fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return kDefaultWidth;
}

void Console::printLine(std::string_view text) {
    if (!progress_.empty()) {
        std::fputs(kEraseLine, out_);
    }
    std::string line = EscapeControlBytes(text);
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fputc('\n', out_);
    if (!progress_.empty()) {
        std::fputs(progress_.c_str(), out_);
    }
    std::fflush(out_);
}

void Console::showProgress(const std::string& text) {
    std::string line = EscapeControlBytes(text);
    // progress_ holds the escaped form, so the escaped text is what must be compared; an unchanged
    // line is not drawn again.
    if (!live_ || line == progress_) {
        return;
    }
    progress_ = std::move(line);
    std::fputs(kEraseLine, out_);
    std::fputs(progress_.c_str(), out_);
    std::fflush(out_);
}

void Console::clearProgress() {
    if (progress_.empty()) {
        return;
    }
    progress_.clear();
    std::fputs(kEraseLine, out_);
    std::fflush(out_);
}

bool Console::askYesNo(std::string_view question) {
    clearProgress();
    std::fwrite(question.data(), 1, question.size(), out_);
    std::fputs(" [y/N] ", out_);
    std::fflush(out_);
    char answer[64];
    bool answered = std::fgets(answer, sizeof answer, in_) != nullptr;
    // Clearing the stream's end or error mark lets a later question read again; the emptied answer
    // counts as No.
    if (!answered) {
        std::clearerr(in_);
        answer[0] = '\0';
    }
    bool yes = answer[0] == 'y' || answer[0] == 'Y';
    if (!answered || !isatty(fileno(in_))) {
        // Nobody typed the answer and its line end: show what was taken.
        std::fputs(yes ? "y\n" : "n\n", out_);
    }
    return yes;
}

}  // namespace gtrx
