// Deciding from a response's first bytes how many of them stay out of the
// result file, as the receive asks each time more of them have arrived.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "netlib/http_response.h"

namespace trovel {
namespace {

// The answer that more bytes are needed. It differs from 0, which is a decision: leave nothing out
// and keep the response whole.
constexpr size_t kWait = std::string_view::npos;

struct Case {
    const char* name;
    std::string response;
    size_t leftOut;  // when the whole response is there
};

TEST(HeaderToLeaveOutTest, EveryStartOfAResponseWaitsOrDecidesAsTheWholeDoes) {
    const std::string crlf = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n";
    const std::string lf = "HTTP/1.0 200 OK\nContent-Type: text/html\n\n";
    const std::string lfFirst = "HTTP/1.0 200 OK\r\nContent-Type: text/html\n\n";
    const std::string seeOther = "HTTP/1.0 303 See Other\r\nContent-Type: text/html\r\n\r\n";
    // Where a header is left out, its own size is the expected answer: the CR LF one has 17 + 25 +
    // 2 = 44 bytes, the LF one 16 + 24 + 1 = 41.
    const Case cases[] = {
        {"CR LF header", crlf + "<p>body</p>", crlf.size()},
        {"LF header", lf + "<p>body</p>", lf.size()},
        {"LF LF before CR LF CR LF", lfFirst + "body\r\n\r\n", lfFirst.size()},
        {"a body that looks like a header's end", crlf + "\r\n\r\n\n\nx", crlf.size()},
        {"303, accepted but not followed", seeOther + "x", seeOther.size()},
        {"404 kept whole", "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\nx", 0},
        {"302 deleted whole", "HTTP/1.0 302 Found\r\nLocation: /x\r\n\r\n", 0},
        {"no known field", "HTTP/1.0 200 OK\r\nServer: s\r\n\r\nbody", 0},
        {"a location in a 200 is no known field", "HTTP/1.0 200 OK\r\nLocation: /x\r\n\r\nb", 0},
        {"cut inside its header", "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n", 0},
        {"no status line", "<html>\n\n<p>x</p>", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken from the whole response, so it stays the same however short the prefix is; a
        // std::string, because the function wants a terminated string.
        std::string firstLine = c.response.substr(0, 64);
        std::string_view response = c.response;
        // Plays the arrival byte by byte, from nothing to one byte short of the whole.
        for (size_t length = 0; length < response.size(); ++length) {
            size_t early = HeaderToLeaveOut(firstLine.c_str(), response.substr(0, length), false);
            if (early != kWait) {
                // Waiting is allowed at any length, but an answer is final. For the 44-byte
                // header, a 0 after 20 bytes would fail.
                ASSERT_EQ(early, c.leftOut) << "after " << length << " bytes";
            }
        }
        // With true no more bytes will come, so waiting is no longer an answer; a header cut short
        // gives 0.
        EXPECT_EQ(HeaderToLeaveOut(firstLine.c_str(), response, true), c.leftOut);
    }
}

}  // namespace
}  // namespace trovel
