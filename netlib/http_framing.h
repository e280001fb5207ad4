// How an HTTP response's body is delimited, and whether its connection can
// carry the next request once the body has been read.
#pragma once

#include <stdint.h>

#include <string>
#include <string_view>

namespace trovel {

struct ResponseFraming {
    enum class Body {
        kNone,        // no body: HEAD, 1xx, 204, 304
        kLength,      // length bytes
        kChunked,     // chunked transfer coding
        kUntilClose,  // up to the server's close: its end cannot be checked
    };
    Body body = Body::kUntilClose;
    uint64_t length = 0;
    bool keepAlive = false;
    // The content codings of the body, lower-cased, as the header lists them
    // ("identity" left out); empty when it is sent as it is.
    std::string contentEncoding;
};

// The framing of the response whose head (status line and header, up to and
// with its empty line) is head, with status, to a HEAD request or not.
// HTTP/1.1 keeps the connection unless a Connection field says "close";
// HTTP/1.0 only when one says "keep-alive". A transfer coding other than
// chunked alone, or Content-Length fields that are not one number, leave
// the body to end with the connection.
ResponseFraming ReadFraming(std::string_view head, int32_t status, bool headRequest);

}  // namespace trovel
