#include "netlib/http_receive.h"

#include <algorithm>

#include "netlib/bounded_text.h"
#include "netlib/chunked_decoder.h"
#include "netlib/errors.h"
#include "netlib/http_response.h"
#include "netlib/reporting.h"
#include "netlib/session.h"
#include "netlib/socket_layer.h"

namespace trovel {
namespace {

constexpr size_t kFirstLineBytes = 64;

// Whether the first bytes of the window tell whether they begin with a
// status line: its line has ended, or there are enough of them to hold one.
bool StatusLineDecided(std::string_view window, bool closed) {
    return closed || window.size() >= kFirstLineBytes ||
           window.find('\n') != std::string_view::npos;
}

// Receives the next bytes into buffer (size of them at most) and counts
// them; 0 when the peer has closed, -1 after reporting a failed receive.
ssize_t ReceiveMore(TransactionContext& context, char* buffer, size_t size,
                    ByteCountReports& reports) {
    Trace(TraceKind::kSocket, "Blocking recv() on socket %d", context.socket);
    ssize_t count = T_RecvAvailable(context, buffer, size, reports);
    if (count < 0) {
        ReportError(*context.session, kErrRecvOnSocket);
        return -1;
    }
    Trace(TraceKind::kDetails, "Recv()ed %d bytes on socket %d.\n", static_cast<int>(count),
          context.socket);
    context.byteCount += static_cast<uint32_t>(count);
    reports.received(context.byteCount);
    return count;
}

BodyEnd ReceiveLength(TransactionContext& context, uint64_t length, std::string_view start,
                      const std::function<bool(std::string_view)>& take, ByteCountReports& reports,
                      bool* overrun) {
    std::string_view first =
        start.substr(0, static_cast<size_t>(std::min<uint64_t>(length, start.size())));
    *overrun = start.size() > first.size();
    if (!first.empty() && !take(first)) {
        return BodyEnd::kStopped;
    }
    char* buffer = context.session->buffers->receive;
    for (uint64_t left = length - first.size(); left > 0;) {
        ssize_t count = ReceiveMore(
            context, buffer, static_cast<size_t>(std::min<uint64_t>(left, kReceiveBlock)), reports);
        if (count <= 0) {
            return count == 0 ? BodyEnd::kCutShort : BodyEnd::kFailed;
        }
        if (!take(std::string_view(buffer, static_cast<size_t>(count)))) {
            return BodyEnd::kStopped;
        }
        left -= static_cast<uint64_t>(count);
    }
    return BodyEnd::kComplete;
}

BodyEnd ReceiveChunked(TransactionContext& context, std::string_view start,
                       const std::function<bool(std::string_view)>& take, ByteCountReports& reports,
                       bool* overrun) {
    ChunkedDecoder decoder;
    char* buffer = context.session->buffers->receive;
    std::string_view arrived = start;
    for (;;) {
        size_t taken = decoder.Take(arrived, take);
        if (decoder.malformed()) {
            Trace(TraceKind::kDetails, "Chunked body malformed");
            return BodyEnd::kMalformed;
        }
        if (!decoder.done() && taken < arrived.size()) {
            return BodyEnd::kStopped;
        }
        if (decoder.done()) {
            *overrun = taken < arrived.size();
            return BodyEnd::kComplete;
        }
        ssize_t count = ReceiveMore(context, buffer, kReceiveBlock, reports);
        if (count <= 0) {
            return count == 0 ? BodyEnd::kCutShort : BodyEnd::kFailed;
        }
        arrived = std::string_view(buffer, static_cast<size_t>(count));
    }
}

BodyEnd ReceiveUntilClose(TransactionContext& context, std::string_view start,
                          const std::function<bool(std::string_view)>& take,
                          ByteCountReports& reports) {
    if (!start.empty() && !take(start)) {
        return BodyEnd::kStopped;
    }
    char* buffer = context.session->buffers->receive;
    for (;;) {
        ssize_t count = ReceiveMore(context, buffer, kReceiveBlock, reports);
        if (count <= 0) {
            return count == 0 ? BodyEnd::kComplete : BodyEnd::kFailed;
        }
        if (!take(std::string_view(buffer, static_cast<size_t>(count)))) {
            return BodyEnd::kStopped;
        }
    }
}

}  // namespace

ResponseHead ReceiveHead(TransactionContext& context, HttpWorkArea& area, size_t carried,
                         ByteCountReports& reports) {
    char* window = area.headerWindow;
    ResponseHead head;
    head.received = carried;
    for (bool closed = false, traced = carried > 0;;) {
        std::string_view held(window, head.received);
        CopyText(area.firstLine, held.substr(0, std::min(held.find('\0'), kFirstLineBytes)));
        if (!traced && !held.empty()) {
            Trace(TraceKind::kTransactions, "Receive: %s", area.firstLine);
            traced = true;
        }
        if (!held.empty() && StatusLineDecided(held, closed) && !IsStatusLine(area.firstLine)) {
            head.end = HeadEnd::kNotHttp;
            return head;
        }
        if (size_t length = BodyStart(held); length != std::string_view::npos) {
            head.end = HeadEnd::kHead;
            head.length = length;
            return head;
        }
        if (closed || head.received == kHttpHeaderWindow) {
            Trace(TraceKind::kDetails, "HTTP end of header sequence not found");
            head.end = head.received == 0 ? HeadEnd::kNothing : HeadEnd::kCut;
            return head;
        }
        ssize_t count = ReceiveMore(context, window + head.received,
                                    kHttpHeaderWindow - head.received, reports);
        if (count < 0) {
            head.end = HeadEnd::kFailed;
            return head;
        }
        head.received += static_cast<size_t>(count);
        closed = count == 0;
    }
}

BodyEnd ReceiveBody(TransactionContext& context, const ResponseFraming& framing,
                    std::string_view start, const std::function<bool(std::string_view)>& take,
                    ByteCountReports& reports, bool* overrun) {
    *overrun = false;
    switch (framing.body) {
        case ResponseFraming::Body::kNone:
            *overrun = !start.empty();
            return BodyEnd::kComplete;
        case ResponseFraming::Body::kLength:
            return ReceiveLength(context, framing.length, start, take, reports, overrun);
        case ResponseFraming::Body::kChunked:
            return ReceiveChunked(context, start, take, reports, overrun);
        case ResponseFraming::Body::kUntilClose:
            return ReceiveUntilClose(context, start, take, reports);
    }
    return BodyEnd::kFailed;
}

}  // namespace trovel
