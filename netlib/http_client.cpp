#include "netlib/http_client.h"

#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "netlib/bounded_text.h"
#include "netlib/byte_counts.h"
#include "netlib/content_decoder.h"
#include "netlib/errors.h"
#include "netlib/http_connection.h"
#include "netlib/http_framing.h"
#include "netlib/http_receive.h"
#include "netlib/http_response.h"
#include "netlib/library_state.h"
#include "netlib/reporting.h"
#include "netlib/result_file.h"
#include "netlib/session.h"
#include "netlib/socket_layer.h"
#include "netlib/text_helpers.h"
#include "netlib/transactions.h"

namespace trovel {
namespace {

// A redirection's body is read past (so that its connection carries the
// next request) when it is no longer than this; a longer one closes the
// connection.
constexpr uint64_t kMaxDiscardedBody = 64 * 1024;
// Interim (1xx) answers read before the final one; a server that sends more
// sends no answer.
constexpr int kMaxInterimAnswers = 8;

enum class Method { kGet, kHead, kPost };

// What a POST sends after its head.
struct FormData {
    const char* data;
    uint32_t mode;  // 1: data is a file path, else the text
};

TransactionContext& Context(Session& session) {
    return session.contexts.http;
}
HttpWorkArea& Area(Session& session) {
    return session.buffers->http;
}

const char* MethodName(Method method) {
    switch (method) {
        case Method::kGet:
            return "GET";
        case Method::kHead:
            return "HEAD";
        case Method::kPost:
            return "POST";
    }
    return "GET";
}

// The request target with spaces, control characters and non-ASCII bytes
// percent-encoded: a URL can never add lines to the request.
std::string RequestTarget(std::string_view selector) {
    return PercentEncoded(selector, [](unsigned char byte) { return byte <= ' ' || byte >= 0x7f; });
}

// "<method> <target> HTTP/1.1", the Host, User-Agent, Accept-Encoding and
// Connection fields,
// the caller's header lines (callerLines) and extraLines, and the empty line.
std::string RequestHead(Method method, const FetchRecord& record, const std::string& callerLines,
                        const std::string& extraLines) {
    std::string head = std::string(MethodName(method)) + " " +
                       RequestTarget(FieldText(record.selector)) +
                       " HTTP/1.1\r\nHost: " + HostHeaderValue(record) + "\r\n";
    if (std::string agent = Library().settings.userAgentHeader(); !agent.empty()) {
        head += agent + "\r\n";
    }
    return head + "Accept-Encoding: gzip, deflate\r\nConnection: keep-alive\r\n" + callerLines +
           extraLines + "\r\n";
}

// Sends the request's head and, for a POST, its data. A connection used
// before may turn out closed: on it a failure is left unreported (*quiet), so
// that the request can go again on a new one without a trace in the log.
bool SendRequest(Session& session, Method method, const FetchRecord& record,
                 const std::string& extraLines, const FormData* form, bool quiet) {
    const RequestOptions& options = session.options;
    std::string head = RequestHead(method, record, options.headerLines, extraLines);
    TransactionContext& context = Context(session);
    if (context.socket == -1 ||
        SendOnConnection(context, head.data(), head.size()) != static_cast<ssize_t>(head.size())) {
        return quiet ? false : ReportError(session, kErrSocket);
    }
    // The caller's values never reach a trace line: they may be cookies.
    std::string shown = options.headerLines.empty()
                            ? head
                            : RequestHead(method, record, options.shownHeaderLines, extraLines);
    Trace(TraceKind::kTransactions, "Send: %s", shown.c_str());
    if (!form) {
        return true;
    }
    return form->mode == 1 ? T_SendFile(context, form->data) != 0
                           : T_SendInPieces(context, form->data) != 0;
}

// A request that may go twice: one that changes nothing on the server.
bool MayBeSentAgain(Method method) {
    return method != Method::kPost;
}

// Moves what followed an interim (1xx) response's head to the start of the
// window; how many bytes that is.
size_t DropInterimHead(HttpWorkArea& area, const ResponseHead& head) {
    size_t rest = head.received - head.length;
    memmove(area.headerWindow, area.headerWindow + head.length, rest);
    return rest;
}

bool IsInterim(const ResponseHead& head, const char* firstLine) {
    int32_t status = 0;
    CheckStatusLine(firstLine, &status);
    return head.end == HeadEnd::kHead && status >= 100 && status < 200 && status != 101;
}

// Sends the request on the session's connection and receives the head of
// its final response. A kept connection that its server closed before
// answering is replaced by a new one and the request sent once more, unless
// it is a POST; once any byte of a response has come, it never goes again.
// *connection: how the connection for it was made, or why not.
ResponseHead Exchange(Session& session, FetchRecord& record, Method method, bool throughProxy,
                      const FormData* form, ByteCountReports& reports, HttpConnection* connection) {
    std::string extraLines;
    if (form) {
        struct stat info;
        uint64_t size = form->mode != 1                ? strlen(form->data)
                        : stat(form->data, &info) == 0 ? static_cast<uint64_t>(info.st_size)
                                                       : 0;
        extraLines = "Content-type: application/x-www-form-urlencoded\r\nContent-length: " +
                     std::to_string(size) + "\r\n";
    }
    for (bool again = false;; again = true) {
        *connection =
            OpenHttpConnection(session, record, throughProxy, again || !MayBeSentAgain(method));
        if (*connection == HttpConnection::kNotConnected ||
            *connection == HttpConnection::kNotSecured) {
            return {};
        }
        SetStatus(session, "Retrieving: %s", record.selector);
        bool retry = *connection == HttpConnection::kReused && MayBeSentAgain(method);
        if (!SendRequest(session, method, record, extraLines, form, retry)) {
            if (retry) {
                continue;
            }
            return {};
        }
        ResponseHead head = ReceiveHead(Context(session), Area(session), 0, reports);
        for (int interim = 0; IsInterim(head, Area(session).firstLine); ++interim) {
            if (interim == kMaxInterimAnswers) {
                head.end = HeadEnd::kCut;
                break;
            }
            head = ReceiveHead(Context(session), Area(session),
                               DropInterimHead(Area(session), head), reports);
        }
        bool nothingCame =
            head.received == 0 && (head.end == HeadEnd::kNothing || head.end == HeadEnd::kFailed);
        // Once the time is up, the request is not worth another try.
        bool inTime = std::chrono::steady_clock::now() < session.options.deadline;
        if (retry && nothingCame && inTime && Context(session).socket != -1) {
            Trace(TraceKind::kSocket, "The server closed the kept connection: sending again");
            continue;
        }
        if (head.end == HeadEnd::kFailed) {
            ReportError(session, kErrRecvOnSocket);
        }
        return head;
    }
}

// The error of a body that did not arrive whole; 0 when the failure has
// reported its own.
ErrorId BodyFailure(BodyEnd end) {
    switch (end) {
        case BodyEnd::kCutShort:
            return kErrBodyCutShort;
        case BodyEnd::kMalformed:
            return kErrBodyMalformed;
        case BodyEnd::kFailed:
            return kErrRecvOnSocket;
        case BodyEnd::kComplete:
        case BodyEnd::kStopped:
            break;
    }
    return static_cast<ErrorId>(0);
}

// Reads the body of a response that is not kept past; true when the
// connection can carry the next request.
bool DiscardBody(Session& session, const ResponseFraming& framing, const ResponseHead& head,
                 ByteCountReports& reports) {
    uint64_t discarded = 0;
    bool overrun = false;
    BodyEnd end = ReceiveBody(
        Context(session), framing,
        std::string_view(Area(session).headerWindow + head.length, head.received - head.length),
        [&](std::string_view bytes) {
            discarded += bytes.size();
            return discarded <= kMaxDiscardedBody;
        },
        reports, &overrun);
    return end == BodyEnd::kComplete && framing.keepAlive && !overrun;
}

// Fetches the location that the header scan stored in record.url; the
// result is the new location's, whose failure has reported its errors.
int Redirect(Session& session, FetchRecord& record, bool locationFound, bool wasSecure) {
    Trace(TraceKind::kAlways, "Redirection status code: %d.  Recursively calling GoGetThisURL()",
          session.httpStatus);
    if (!locationFound || session.redirectDepth >= kMaxRedirections) {
        return ReportError(session, kErrRetrieveUrl);
    }
    if (wasSecure && FieldText(record.url).starts_with("http:")) {
        Trace(TraceKind::kAlways, "Redirection from https to http: %s", record.url);
    }
    ++session.redirectDepth;
    int result = FetchUrl(session, record.url, record);
    --session.redirectDepth;
    // A scheme no client handles fails without an id of its own; the caller
    // still learns that the URL could not be retrieved.
    if (!result && record.internalType == kTypeUnknown) {
        ReportError(session, kErrRetrieveUrl);
    }
    return result;
}

// The bytes of a body as they go to the result file: decoded from their
// content coding first when they come in one.
class BodyWriter {
  public:
    BodyWriter(TransactionContext& context, const ResponseFraming& framing, uint64_t limit)
        : context_(context) {
        if (!framing.contentEncoding.empty()) {
            decoder_ = std::make_unique<ContentDecoder>(framing.contentEncoding, limit);
        }
    }

    bool write(std::string_view bytes) {
        stored_ += bytes.size();
        return StoreBytes(context_, bytes.data(), bytes.size());
    }

    bool take(std::string_view bytes) {
        if (!decoder_) {
            return write(bytes);
        }
        decoded_ = decoder_->Take(bytes, [this](std::string_view out) { return write(out); });
        return decoded_ == ContentDecoder::Result::kOk;
    }

    // The error that the decoding ran into, at the end of the body or before;
    // 0 when there was none (or writing failed and said so).
    ErrorId decodingFailure() const {
        ContentDecoder::Result result = decoded_;
        if (result == ContentDecoder::Result::kOk && decoder_) {
            result = decoder_->Finish();
        }
        switch (result) {
            case ContentDecoder::Result::kMalformed:
                return kErrCodingBroken;
            case ContentDecoder::Result::kTooLarge:
                return kErrDocumentTooLarge;
            case ContentDecoder::Result::kOk:
            case ContentDecoder::Result::kStopped:
                break;
        }
        return static_cast<ErrorId>(0);
    }

    bool decoded() const { return decoder_ != nullptr; }
    uint64_t stored() const { return stored_; }

  private:
    TransactionContext& context_;
    std::unique_ptr<ContentDecoder> decoder_;
    ContentDecoder::Result decoded_ = ContentDecoder::Result::kOk;
    uint64_t stored_ = 0;
};

// Writes the response into resultFile: its head when keepHead, then its body,
// decoded. *stored: the bytes written; *decoded: the body came coded.
bool StoreResponse(Session& session, FetchRecord& record, const ResponseFraming& framing,
                   const ResponseHead& head, bool keepHead, ByteCountReports& reports,
                   uint64_t* stored, bool* decoded, bool* reusable) {
    TransactionContext& context = Context(session);
    const char* window = Area(session).headerWindow;
    *reusable = false;
    BodyWriter writer(context, framing, session.options.maxDocumentBytes);
    bool whole = ReceiveIntoResultFile(context, record, [&]() -> bool {
        if (!OpenTargetFile(context)) {
            return false;
        }
        if (keepHead && !writer.write(std::string_view(window, head.length))) {
            return false;
        }
        bool overrun = false;
        BodyEnd end = ReceiveBody(
            context, framing, std::string_view(window + head.length, head.received - head.length),
            [&](std::string_view bytes) { return writer.take(bytes); }, reports, &overrun);
        ErrorId decoding = writer.decodingFailure();
        if (end == BodyEnd::kStopped && !decoding) {
            return false;  // the file could not be written, and has been closed
        }
        bool closed = CloseTargetFile(context);
        ErrorId failure = BodyFailure(end);
        if (failure || decoding) {
            Trace(TraceKind::kDetails, "Body of %s not received whole", record.url);
            return ReportError(session, failure ? failure : decoding);
        }
        if (!closed) {
            return ReportError(session, kErrTempFile);
        }
        Trace(TraceKind::kDetails, "Total bytes written to %s: %lu.\n", context.fileName,
              static_cast<unsigned long>(writer.stored()));
        *reusable = framing.keepAlive && !overrun;
        return true;
    });
    *stored = writer.stored();
    *decoded = writer.decoded();
    return whole;
}

// Whether Exchange received a head, or a response that is no HTTP, to take;
// false with the reason reported when it did not (a failed exchange has
// reported its own).
bool HeadReceived(Session& session, HeadEnd end) {
    if (end == HeadEnd::kNothing) {
        ReportError(session, kErrNoResponse);
        return false;
    }
    if (end == HeadEnd::kCut) {
        ReportError(session, kErrHeader);
        return false;
    }
    return end != HeadEnd::kFailed;
}

// Takes the response whose head Exchange received: follows a redirection,
// reads the header fields of an accepted response, and stores the response
// (its body only, when the header names what it is) in resultFile unless
// the request was a HEAD. Returns the request's result; a failure has
// reported why. *redirected: the result is that of a redirection's fetch,
// which has reported all there is to say.
int TakeResponse(Session& session, FetchRecord& record, Method method, const ResponseHead& head,
                 ByteCountReports& reports, bool* redirected) {
    *redirected = false;
    HttpWorkArea& area = Area(session);
    if (!HeadReceived(session, head.end)) {
        return 0;
    }
    bool http = head.end == HeadEnd::kHead;
    bool accepted = http && CheckStatusLine(area.firstLine, &session.httpStatus);
    area.heldLength = http ? head.length : 0;
    std::string_view headText(area.headerWindow, area.heldLength);
    ResponseFraming framing;  // what is no HTTP ends with the connection
    if (http) {
        framing = ReadFraming(headText, session.httpStatus, method == Method::kHead);
    }
    bool redirection = session.httpStatus == 301 || session.httpStatus == 302;
    HeaderScan scan;
    if (accepted && !(redirection && !session.options.followRedirections)) {
        scan = ScanHeader(headText, session.httpStatus, record);
    }
    if (accepted && redirection && session.options.followRedirections) {
        EndHttpExchange(session, DiscardBody(session, framing, head, reports));
        reports.catchUp(Context(session).byteCount);
        *redirected = true;
        return Redirect(session, record, scan.location, IsSecure(record));
    }
    if (method == Method::kHead) {
        EndHttpExchange(session, framing.keepAlive && head.received == head.length);
        return 1;
    }
    if (!framing.contentEncoding.empty() && !IsDecodableCoding(framing.contentEncoding)) {
        Trace(TraceKind::kDetails, "Content coding not asked for: %s",
              framing.contentEncoding.c_str());
        EndHttpExchange(session, false);
        return ReportError(session, kErrCodingNotAsked);
    }
    bool keepHead = !http || HeaderToLeaveOut(area.firstLine, headText, true) == 0;
    ResponseHead stored = head;
    if (!http) {
        stored.length = head.received;  // all of it is the response
    }
    uint64_t bytes = 0;
    bool decoded = false;
    bool reusable = false;
    bool whole = StoreResponse(session, record, framing, stored, keepHead, reports, &bytes,
                               &decoded, &reusable);
    EndHttpExchange(session, reusable);
    if (!whole) {
        return 0;
    }
    // The record describes the file: a decoded document is not the length
    // the server announced.
    if (!scan.contentLength || decoded) {
        record.contentLength = static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX));
    }
    return 1;
}

// Runs the request and takes its response. *done: the result needs no
// further report (a redirection's fetch has made them).
int Request(Session& session, FetchRecord& record, Method method, bool throughProxy,
            const FormData* form, bool* done) {
    session.httpStatus = 0;
    Area(session).heldLength = 0;
    ByteCountReports reports(session);
    HttpConnection connection = HttpConnection::kNotConnected;
    ResponseHead head = Exchange(session, record, method, throughProxy, form, reports, &connection);
    int result = 0;
    *done = false;
    if (connection == HttpConnection::kReused || connection == HttpConnection::kNew) {
        result = TakeResponse(session, record, method, head, reports, done);
    } else if (connection == HttpConnection::kNotConnected && method == Method::kGet) {
        ReportError(session, kErrConnect);
    }
    // A redirection's fetch has told the count of its own response.
    if (!*done) {
        reports.catchUp(Context(session).byteCount);
    }
    if (!result && !*done) {
        EndHttpExchange(session, false);
    }
    *done = *done || result;
    return result;
}

int Get(Session& session, FetchRecord& record, bool throughProxy) {
    SetStatus(session, "Connecting to: %s", record.host);
    bool done = false;
    int result = Request(session, record, Method::kGet, throughProxy, nullptr, &done);
    if (!done) {
        ReportError(session, kErrRetrieveUrl);
    }
    SetStatus(session, " ");
    return result;
}

}  // namespace

int HttpGet(Session& session, FetchRecord& record) {
    return Get(session, record, false);
}

int HttpGetThroughProxy(Session& session, FetchRecord& record) {
    return Get(session, record, true);
}

int HttpHead(Session& session, FetchRecord& record) {
    bool done = false;
    int result = Request(session, record, Method::kHead, false, nullptr, &done);
    if (!done) {
        ReportError(session, kErrRetrieveUrl);
    }
    // A redirection to a file URL leaves the name of the user's own file.
    if (record.internalType != kTypeLocalFile && record.resultFile[0] != '\0') {
        unlink(record.resultFile);
    }
    record.resultFile[0] = '\0';
    return result;
}

int HttpPost(Session& session, FetchRecord& record, const char* data, uint32_t mode) {
    struct stat info;
    if (mode == 1 && stat(data, &info) != 0) {
        ReportError(session, kErrTempFile);
        return ReportError(session, kErrPost);
    }
    FormData form{data, mode};
    bool done = false;
    int result = Request(session, record, Method::kPost, false, &form, &done);
    return done ? result : ReportError(session, kErrPost);
}

}  // namespace trovel
