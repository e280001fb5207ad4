// The DATA of a message: its dot lines stuffed, its end marked, every other
// byte as it was, however the file is read in pieces.
#include "netlib/dot_stuffing.h"

#include <gtest/gtest.h>

#include <string>

namespace trovel {
namespace {

std::string Stuffed(const std::string& message, size_t piece) {
    DotStuffing stuffing;
    std::string data;
    for (size_t at = 0; at < message.size(); at += piece) {
        stuffing.Take(std::string_view(message).substr(at, piece), data);
    }
    stuffing.Finish(data);
    return data;
}

TEST(DotStuffing, StuffsLinesThatBeginWithADotAndEndsTheData) {
    struct Case {
        std::string message;
        std::string data;
    };
    const Case cases[] = {
        {"a\r\n.\r\nQUIT\r\n", "a\r\n..\r\nQUIT\r\n.\r\n"},
        {".first\r\nmiddle.dot\r\n..two\r\n", "..first\r\nmiddle.dot\r\n...two\r\n.\r\n"},
        {"no line end", "no line end\r\n.\r\n"},
        {"bare\n.lf\n", "bare\n..lf\n.\r\n"},  // line ends stay as they are
        {"", ".\r\n"},
    };
    for (const Case& c : cases) {
        for (size_t piece : {size_t{1}, size_t{2}, size_t{100}}) {
            EXPECT_EQ(Stuffed(c.message, piece), c.data) << c.message << " / " << piece;
        }
    }
}

}  // namespace
}  // namespace trovel
