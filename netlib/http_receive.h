// Receiving an HTTP response on the session's connection: its head into the
// work area's window, then its body as its framing delimits it.
#pragma once

#include <stddef.h>

#include <functional>
#include <string_view>

#include "netlib/byte_counts.h"
#include "netlib/http_framing.h"

namespace trovel {

struct HttpWorkArea;
struct TransactionContext;

enum class HeadEnd {
    kHead,     // the window holds the status line and header up to the empty line
    kNotHttp,  // the first bytes are no HTTP status line: the response is all
               // that comes until the server closes
    kNothing,  // the connection ended before the first byte
    kCut,      // it ended inside the head, or the head is longer than the window
    kFailed,   // a receive failed or was cancelled (error 27 reported)
};

struct ResponseHead {
    HeadEnd end = HeadEnd::kFailed;
    size_t length = 0;    // the head's bytes at the start of the window
    size_t received = 0;  // all bytes in the window: the head and what followed it
};

// Receives a response's head into area.headerWindow, whose first carried
// bytes are already there (what followed an interim 1xx response). The first
// line of the response goes to area.firstLine. context.byteCount counts what
// arrives.
ResponseHead ReceiveHead(TransactionContext& context, HttpWorkArea& area, size_t carried,
                         ByteCountReports& reports);

enum class BodyEnd {
    kComplete,
    kCutShort,   // the connection ended before the framing said it would
    kMalformed,  // the chunk framing broke
    kStopped,    // take refused more (it reported why)
    kFailed,     // a receive failed or was cancelled (error 27 reported)
};

// Receives the body of framing, starting with start (the bytes that followed
// the head), and hands its bytes to take, which returns false to stop.
// *overrun: bytes arrived beyond the body, so the connection cannot carry
// another response.
BodyEnd ReceiveBody(TransactionContext& context, const ResponseFraming& framing,
                    std::string_view start, const std::function<bool(std::string_view)>& take,
                    ByteCountReports& reports, bool* overrun);

}  // namespace trovel
