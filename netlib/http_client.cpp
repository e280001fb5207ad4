#include "netlib/http_client.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "netlib/bounded_text.h"
#include "netlib/errors.h"
#include "netlib/http_response.h"
#include "netlib/library_state.h"
#include "netlib/reporting.h"
#include "netlib/result_file.h"
#include "netlib/session.h"
#include "netlib/socket_layer.h"
#include "netlib/text_helpers.h"
#include "netlib/tls_layer.h"
#include "netlib/transactions.h"

namespace trovel {
namespace {

// A proxy's reply to CONNECT that does not end within this many bytes is no
// reply.
constexpr size_t kMaxTunnelReply = 16 * 1024;

TransactionContext& Context(Session& session) {
    return session.contexts.http;
}
HttpWorkArea& Area(Session& session) {
    return session.buffers->http;
}

// The request target with spaces, control characters and non-ASCII bytes
// percent-encoded: a URL can never add lines to the request.
std::string RequestTarget(std::string_view selector) {
    return PercentEncoded(selector, [](unsigned char byte) { return byte <= ' ' || byte >= 0x7f; });
}

// host[:port] as the URL names it, so that virtual hosts (and, through a
// proxy, the origin server) serve the right site.
std::string HostHeaderValue(const FetchRecord& record) {
    std::string_view url = FieldText(record.url);
    size_t start = std::min(url.find(':') + 3, url.size());
    return Lowered(url.substr(start, url.find('/', start) - start));
}

bool IsSecure(const FetchRecord& record) {
    return FieldText(record.scheme) == "https";
}

// The server that the URL names, also when a proxy carries the connection:
// the one its TLS session must be with.
std::string ServerName(const FetchRecord& record) {
    std::string authority = HostHeaderValue(record);
    return authority.substr(0, authority.find(':'));
}

// Asks the proxy, connected on the context, for a tunnel to the URL's server.
bool OpenTunnel(Session& session, const FetchRecord& record) {
    std::string authority = HostHeaderValue(record);
    if (authority.find(':') == std::string::npos) {
        authority += ":443";
    }
    std::string request = "CONNECT " + authority + " HTTP/1.0\r\nHost: " + authority + "\r\n";
    if (std::string agent = Library().settings.userAgentHeader(); !agent.empty()) {
        request += agent + "\r\n";
    }
    if (!T_Send(Context(session), (request + "\r\n").c_str())) {
        return false;
    }
    // The proxy sends nothing after its reply until the client speaks.
    std::string reply;
    char block[512];
    while (reply.find("\r\n\r\n") == std::string::npos && reply.size() < kMaxTunnelReply) {
        ssize_t count = RecvOnConnection(Context(session), block, sizeof block);
        if (count <= 0) {
            return ReportError(session, kErrProxyTunnel);
        }
        reply.append(block, static_cast<size_t>(count));
    }
    char firstLine[kFirstLineSize] = {};
    CopyText(firstLine, std::string_view(reply).substr(0, std::min(reply.find('\0'), size_t{64})));
    Trace(TraceKind::kTransactions, "Receive: %s", firstLine);
    int32_t status = 0;
    CheckStatusLine(firstLine, &status);
    if (status < 200 || status > 299 || reply.find("\r\n\r\n") == std::string::npos) {
        return ReportError(session, kErrProxyTunnel);
    }
    return true;
}

// Makes the connection of an https request a TLS session with the URL's
// server, through a tunnel when it goes to a proxy.
bool MakeSecure(Session& session, const FetchRecord& record, bool throughProxy) {
    if (!IsSecure(record)) {
        return true;
    }
    if (throughProxy && !OpenTunnel(session, record)) {
        return false;
    }
    return T_StartTls(Context(session), ServerName(record).c_str()) != 0;
}

// Formats "<method> <target> HTTP/1.0", the Host and User-Agent headers, the
// caller's header lines (callerHeaders) and extraHeaders into buffer.
bool FormatRequest(char* buffer, size_t size, const char* method, const FetchRecord& record,
                   const std::string& callerHeaders, const char* extraHeaders) {
    int length =
        snprintf(buffer, size, "%s %s HTTP/1.0\r\nHost: %s\r\n%s\r\n%s%s\r\n", method,
                 RequestTarget(FieldText(record.selector)).c_str(), HostHeaderValue(record).c_str(),
                 Library().settings.userAgentHeader().c_str(), callerHeaders.c_str(), extraHeaders);
    return length > 0 && static_cast<size_t>(length) < size;
}

// Sends the request of method for record, with extraHeaders after the
// caller's header lines; a trace line shows their values masked.
bool SendRequest(Session& session, const char* method, const FetchRecord& record,
                 const char* extraHeaders) {
    const RequestOptions& options = session.options;
    char* request = Area(session).request;
    if (!FormatRequest(request, sizeof Area(session).request, method, record, options.headerLines,
                       extraHeaders)) {
        return false;
    }
    if (options.headerLines.empty()) {
        return T_Send(Context(session), request) != 0;
    }
    std::string shown(sizeof Area(session).request, '\0');
    FormatRequest(shown.data(), shown.size(), method, record, options.shownHeaderLines,
                  extraHeaders);
    return T_SendMasked(Context(session), request, shown.c_str()) != 0;
}

// Receives the response into resultFile, leaving out a header that the
// library would cut off (HeaderToLeaveOut), and closes the connection.
// *head: the response's first bytes, up to the end of its header when it
// ends within kHttpHeaderWindow bytes.
bool ReceiveResponse(Session& session, FetchRecord& record, std::string_view* head) {
    HeldStart start{Area(session).headerWindow, sizeof Area(session).headerWindow,
                    Area(session).firstLine, HeaderToLeaveOut};
    if (!ReceiveIntoResultFile(Context(session), record, [&] {
            return T_RecvToFile(Context(session), Area(session).firstLine, &start) != 0;
        })) {
        return false;
    }
    T_Close(Context(session));
    Area(session).heldLength = start.length;
    *head = std::string_view(start.buffer, start.length);
    return true;
}

int FailGet(Session& session) {
    T_Close(Context(session));
    ReportError(session, kErrRetrieveUrl);
    SetStatus(session, " ");
    return 0;
}

// Fetches the location that the header scan stored in record.url in place
// of the response, which is deleted.
int Redirect(Session& session, FetchRecord& record, bool locationFound, bool ownFile) {
    unlink(record.resultFile);
    if (ownFile) {
        record.resultFile[0] = '\0';
    }
    Trace(TraceKind::kAlways, "Redirection status code: %d.  Recursively calling GoGetThisURL()",
          session.httpStatus);
    if (!locationFound || session.redirectDepth >= kMaxRedirections) {
        ReportError(session, kErrRetrieveUrl);
        SetStatus(session, " ");
        return 0;
    }
    if (IsSecure(record) && FieldText(record.url).starts_with("http:")) {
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

bool BodyShorterThanAnnounced(const FetchRecord& record) {
    struct stat info;
    return stat(record.resultFile, &info) == 0 &&
           static_cast<uint64_t>(info.st_size) < record.contentLength;
}

// Fails the request with error id; the library's own result file goes.
int FailResponse(Session& session, FetchRecord& record, bool ownFile, ErrorId id) {
    if (ownFile) {
        unlink(record.resultFile);
        record.resultFile[0] = '\0';
    }
    return ReportError(session, id);
}

// Reads the header of an accepted response from its first bytes (head), or
// follows a redirection instead. Returns the request's result: a response
// that ended inside its header, or whose header is too long to find its end,
// fails, and so does a body that ended before its announced length
// (withBody).
int ReadResponse(Session& session, FetchRecord& record, std::string_view head, bool ownFile,
                 bool withBody) {
    // The caller follows redirections itself when the library does not.
    if (!CheckStatusLine(Area(session).firstLine, &session.httpStatus) ||
        (!session.options.followRedirections && IsRedirectionStatus(session.httpStatus))) {
        return 1;
    }
    HeaderScan scan = ScanHeader(head, session.httpStatus, record);
    if (session.httpStatus == 301 || session.httpStatus == 302) {
        return Redirect(session, record, scan.location, ownFile);
    }
    if (scan.bodyStart == std::string_view::npos) {
        Trace(TraceKind::kDetails, "HTTP end of header sequence not found");
        ReportError(session, kErrHeader);
        return FailResponse(session, record, ownFile, kErrRetrieveUrl);
    }
    if (!scan.found) {
        return 1;  // nothing says what the document is: it is kept whole
    }
    // The receive has left the header out of the file.
    if (withBody && scan.contentLength && BodyShorterThanAnnounced(record)) {
        Trace(TraceKind::kDetails, "Connection closed before the end of the body: %s",
              record.resultFile);
        return FailResponse(session, record, ownFile, kErrRetrieveUrl);
    }
    return 1;
}

bool DataSize(Session& session, const char* data, uint32_t mode, off_t* size) {
    if (mode != 1) {
        *size = static_cast<off_t>(strlen(data));
        return true;
    }
    struct stat info;
    if (stat(data, &info) != 0) {
        return ReportError(session, kErrTempFile);
    }
    *size = info.st_size;
    return true;
}

int FailPost(Session& session) {
    T_Close(Context(session));
    return ReportError(session, kErrPost);
}

int Get(Session& session, FetchRecord& record, bool throughProxy) {
    SetStatus(session, "Connecting to: %s", record.host);
    ResetContext(Context(session), "HTTP");
    session.httpStatus = 0;
    Area(session).heldLength = 0;
    if (!T_Connect(Context(session), record)) {
        ReportError(session, kErrConnect);
        return FailGet(session);
    }
    if (!MakeSecure(session, record, throughProxy)) {
        return FailGet(session);
    }
    SetStatus(session, "Retrieving: %s", record.selector);
    if (!SendRequest(session, "GET", record, "")) {
        return FailGet(session);
    }
    bool ownFile = record.resultFile[0] == '\0';
    std::string_view head;
    if (!ReceiveResponse(session, record, &head)) {
        ReportError(session, kErrRetrieveUrl);
        return FailGet(session);
    }
    record.contentLength = Context(session).byteCount;
    int result = ReadResponse(session, record, head, ownFile, true);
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
    ResetContext(Context(session), "HTTP");
    session.httpStatus = 0;
    Area(session).heldLength = 0;
    bool ownFile = record.resultFile[0] == '\0';
    std::string_view head;
    if (!T_Connect(Context(session), record) || !MakeSecure(session, record, false) ||
        !SendRequest(session, "HEAD", record, "") || !ReceiveResponse(session, record, &head)) {
        T_Close(Context(session));
        return ReportError(session, kErrRetrieveUrl);
    }
    int result = ReadResponse(session, record, head, ownFile, false);
    // A redirection to a file URL leaves the name of the user's own file.
    if (record.internalType != kTypeLocalFile) {
        unlink(record.resultFile);
    }
    record.resultFile[0] = '\0';
    return result;
}

int HttpPost(Session& session, FetchRecord& record, const char* data, uint32_t mode) {
    ResetContext(Context(session), "HTTP");
    session.httpStatus = 0;
    Area(session).heldLength = 0;
    if (!T_Connect(Context(session), record) || !MakeSecure(session, record, false)) {
        return FailPost(session);
    }
    off_t size = 0;
    if (!DataSize(session, data, mode, &size)) {
        return FailPost(session);
    }
    std::string headers = "Content-type: application/x-www-form-urlencoded\r\nContent-length: " +
                          std::to_string(size) + "\r\n";
    if (!SendRequest(session, "POST", record, headers.c_str())) {
        return FailPost(session);
    }
    int sent =
        mode == 1 ? T_SendFile(Context(session), data) : T_SendInPieces(Context(session), data);
    bool ownFile = record.resultFile[0] == '\0';
    std::string_view head;
    if (!sent || !ReceiveResponse(session, record, &head)) {
        return FailPost(session);
    }
    return ReadResponse(session, record, head, ownFile, true);
}

}  // namespace trovel
