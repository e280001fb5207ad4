// How a response's head delimits its body and decides whether its connection
// carries the next request.
#include "netlib/http_framing.h"

#include <gtest/gtest.h>

#include <string>

namespace trovel {
namespace {

using Body = ResponseFraming::Body;

// Runs ReadFraming over a table of response heads. The version sets the default, so 1.1 keeps the
// connection and 1.0 closes it; a Connection header turns that round, in whatever letter case, as
// the row with Close shows.
TEST(ReadFraming, ReadsTheBodysEndAndTheConnectionsFuture) {
    // The first three fields are the arguments of ReadFraming, the last four what it must return.
    // The status stands in the head and again as a number, so a new row has to keep the two in
    // step.
    struct Case {
        std::string head;
        int32_t status;
        bool headRequest;
        Body body;
        // Stays 0 unless the body is framed by a length, even where the head names one, as in the
        // row with Content-Length: 12 beside chunks.
        uint64_t length;
        bool keepAlive;
        // Codings in the order a sender applies them, in lower case, without identity and without
        // chunked: gzip for the content and deflate for the transfer give "gzip, deflate".
        std::string coding;
    };
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n", 200, false, Body::kLength, 12, true, ""},
        {"HTTP/1.1 200 OK\r\nContent-Length: 12\r\nConnection: Close\r\n\r\n", 200, false,
         Body::kLength, 12, false, ""},
        {"HTTP/1.0 200 OK\r\nContent-Length: 12\r\n\r\n", 200, false, Body::kLength, 12, false, ""},
        {"HTTP/1.0 200 OK\r\nContent-Length: 12\r\nConnection: keep-alive\r\n\r\n", 200, false,
         Body::kLength, 12, true, ""},
        // Chunks win over a length; a coding on the way is undone after the content's.
        {"HTTP/1.1 200 OK\r\nContent-Length: 12\r\nTransfer-Encoding: chunked\r\n\r\n", 200, false,
         Body::kChunked, 0, true, ""},
        {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: deflate, chunked\r\n\r\n",
         200, false, Body::kChunked, 0, true, "gzip, deflate"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n", 200, false, Body::kUntilClose, 0,
         false, "gzip"},
        {"HTTP/1.1 200 OK\r\nContent-Encoding: identity, GZIP\r\n\r\n", 200, false,
         Body::kUntilClose, 0, false, "gzip"},
        // Lengths that are no one number end with the connection.
        {"HTTP/1.1 200 OK\r\nContent-Length: 12\r\nContent-Length: 13\r\n\r\n", 200, false,
         Body::kUntilClose, 0, false, ""},
        {"HTTP/1.1 200 OK\r\nContent-Length: 12, 12\r\n\r\n", 200, false, Body::kLength, 12, true,
         ""},
        {"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", 200, false, Body::kUntilClose, 0, false,
         ""},
        {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", 200, false,
         Body::kUntilClose, 0, false, ""},
        // No body, whatever the header says.
        {"HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n", 200, true, Body::kNone, 0, true, ""},
        {"HTTP/1.1 304 Not Modified\r\nContent-Length: 12\r\n\r\n", 304, false, Body::kNone, 0,
         true, ""},
        {"HTTP/1.1 204 No Content\r\n\r\n", 204, false, Body::kNone, 0, true, ""},
    };
    for (const Case& c : cases) {
        // The checks do not stop at a failure, so the trace has to tell the rows apart. The HEAD
        // row shares its head with the first row.
        SCOPED_TRACE(c.head);
        ResponseFraming framing = ReadFraming(c.head, c.status, c.headRequest);
        EXPECT_EQ(framing.body, c.body);
        EXPECT_EQ(framing.length, c.length);
        EXPECT_EQ(framing.keepAlive, c.keepAlive);
        EXPECT_EQ(framing.contentEncoding, c.coding);
    }
}

}  // namespace
}  // namespace trovel
