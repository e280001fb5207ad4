/*
 * Pins down the exact text shown to a terminal user: the progress line and how it shrinks to a
 * width, message boxes flattened to one line, and the bytes the console writes. The first two are
 * plain functions from a state to a string; the console test captures a stream in memory.
 */
#include "cli/progress_line.h"

#include <gtest/gtest.h>

#include "cli/console.h"

namespace gtrx {
namespace {

TEST(FormatProgressLineTest, ShowsCountersTheEndOfALongUrlAndTheStatus) {
    ProgressState state{40, 3, 1, 6, 2, 1234567, "Retrieving: /a", "http://h/a.html", 2048};
    EXPECT_EQ(FormatProgressLine(state, 200),
              "[ 40%] 3 ok, 1 failed, 6 left, 2 images, 1,234,567 Bytes | http://h/a.html "
              "(2,048 Bytes) | Retrieving: /a");

    // This URL has 118 characters and the other parts of the line take 90, so a width of 120
    // leaves it 30: three dots and its last 27 characters.
    state.url = "http://h/" + std::string(100, 'x') + "/end.html";
    std::string line = FormatProgressLine(state, 120);
    EXPECT_EQ(line.size(), 120u);
    EXPECT_NE(line.find("| ...xxx"), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with("/end.html (2,048 Bytes) | Retrieving: /a")) << line;

    // Too narrow for any URL, the line is simply cut after 10 characters.
    EXPECT_EQ(FormatProgressLine(state, 10), "[ 40%] 3 o");
    // In an empty state the percentage is blank, and the images, URL and status are left out.
    EXPECT_EQ(FormatProgressLine(ProgressState{}, 200), "[   %] 0 ok, 0 failed, 0 left, 0 Bytes");

    ProgressState ahead;
    ahead.transfers = 3;
    EXPECT_EQ(FormatProgressLine(ahead, 200),
              "[   %] 0 ok, 0 failed, 0 left, 3 transfers, 0 Bytes");
}

TEST(MessageBoxLineTest, CaptionThenTheTextOnOneLine) {
    MessageBoxRequest error;
    error.text = "Could not open file:   /x";
    EXPECT_EQ(MessageBoxLine(error), "Error: Could not open file:   /x");
    // A text that carries its own caption does not get a second one.
    error.text = "Error:  Could not retrieve URL:  \"http://h/\"";
    EXPECT_EQ(MessageBoxLine(error), "Error:  Could not retrieve URL:  \"http://h/\"");
    error.text = "Warning:  Encountered invalid URL:  \"x\"";
    EXPECT_EQ(MessageBoxLine(error), "Warning:  Encountered invalid URL:  \"x\"");

    MessageBoxRequest question;
    question.caption = "Question";
    question.icon = MessageIcon::Question;
    question.text = "\"h\" is not responding.\n\nSkip all remaining URLs from this host?";
    EXPECT_EQ(MessageBoxLine(question),
              "Question: \"h\" is not responding. Skip all remaining URLs from this host?");

    MessageBoxRequest information;
    information.icon = MessageIcon::Information;
    // The line break goes but the two spaces before it stay, with no third added.
    information.text =
        "Retrieval terminated early.  \r\nMaximum # of documents (5)  has been "
        "reached.";
    EXPECT_EQ(MessageBoxLine(information),
              "Information: Retrieval terminated early.  Maximum # of documents (5)  has been "
              "reached.");
}

// A server's words and URLs reach the terminal without their control bytes.
TEST(ConsoleTest, ControlBytesAreWrittenEscaped) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    {
        Console console(out, stdin, true);
        console.showProgress("[ 1%] http://h/\x1b[2J");
        console.printLine("Unable to connect\x1b]0;title\x07  (http://h/\r\nx)");
    }
    // The stream sets text and size reliably only once flushed or closed, and the buffer is then
    // the caller's to free.
    std::fclose(out);
    std::string written(text, size);
    free(text);
    // The console's own erase sequences stay raw while those in the text are escaped. Printing a
    // line erases the progress, writes the line and redraws the progress; the last erase comes
    // from the console's destructor.
    EXPECT_EQ(written,
              "\r\x1b[K[ 1%] http://h/\\x1B[2J"
              "\r\x1b[KUnable to connect\\x1B]0;title\\x07  (http://h/\\x0D\\x0Ax)\n"
              "[ 1%] http://h/\\x1B[2J"
              "\r\x1b[K");
}

}  // namespace
}  // namespace gtrx
