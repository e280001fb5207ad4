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
#include "netlib/socket_layer.h"
#include "netlib/text_helpers.h"
#include "netlib/tls_layer.h"

namespace trovel {
namespace {

// A proxy's reply to CONNECT that does not end within this many bytes is no
// reply.
constexpr size_t kMaxTunnelReply = 16 * 1024;

TransactionContext& Context() {
    return Library().contexts->http;
}
HttpWorkArea& Area() {
    return *Library().http;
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
bool OpenTunnel(const FetchRecord& record) {
    std::string authority = HostHeaderValue(record);
    if (authority.find(':') == std::string::npos) {
        authority += ":443";
    }
    std::string request = "CONNECT " + authority + " HTTP/1.0\r\nHost: " + authority + "\r\n";
    if (Library().userAgentHeader[0] != '\0') {
        request += std::string(Library().userAgentHeader) + "\r\n";
    }
    if (!T_Send(Context(), (request + "\r\n").c_str())) {
        return false;
    }
    // The proxy sends nothing after its reply until the client speaks.
    std::string reply;
    char block[512];
    while (reply.find("\r\n\r\n") == std::string::npos && reply.size() < kMaxTunnelReply) {
        ssize_t count = RecvOnConnection(Context(), block, sizeof block);
        if (count <= 0) {
            return ReportError(kErrProxyTunnel);
        }
        reply.append(block, static_cast<size_t>(count));
    }
    char firstLine[kFirstLineSize] = {};
    CopyText(firstLine, std::string_view(reply).substr(0, std::min(reply.find('\0'), size_t{64})));
    Trace(TraceKind::kTransactions, "Receive: %s", firstLine);
    int32_t status = 0;
    CheckStatusLine(firstLine, &status);
    if (status < 200 || status > 299 || reply.find("\r\n\r\n") == std::string::npos) {
        return ReportError(kErrProxyTunnel);
    }
    return true;
}

// Makes the connection of an https request a TLS session with the URL's
// server, through a tunnel when it goes to a proxy.
bool MakeSecure(const FetchRecord& record, bool throughProxy) {
    if (!IsSecure(record)) {
        return true;
    }
    if (throughProxy && !OpenTunnel(record)) {
        return false;
    }
    return T_StartTls(Context(), ServerName(record).c_str()) != 0;
}

// Formats "<method> <target> HTTP/1.0", the Host and User-Agent headers, the
// caller's header lines (callerHeaders) and extraHeaders into buffer.
bool FormatRequest(char* buffer, size_t size, const char* method, const FetchRecord& record,
                   const std::string& callerHeaders, const char* extraHeaders) {
    int length =
        snprintf(buffer, size, "%s %s HTTP/1.0\r\nHost: %s\r\n%s\r\n%s%s\r\n", method,
                 RequestTarget(FieldText(record.selector)).c_str(), HostHeaderValue(record).c_str(),
                 Library().userAgentHeader, callerHeaders.c_str(), extraHeaders);
    return length > 0 && static_cast<size_t>(length) < size;
}

// Sends the request of method for record, with extraHeaders after the
// caller's header lines; a trace line shows their values masked.
bool SendRequest(const char* method, const FetchRecord& record, const char* extraHeaders) {
    const LibraryState& library = Library();
    if (!FormatRequest(Area().request, sizeof Area().request, method, record,
                       library.requestHeaders, extraHeaders)) {
        return false;
    }
    if (library.requestHeaders.empty()) {
        return T_Send(Context(), Area().request) != 0;
    }
    std::string shown(sizeof Area().request, '\0');
    FormatRequest(shown.data(), shown.size(), method, record, library.shownRequestHeaders,
                  extraHeaders);
    return T_SendMasked(Context(), Area().request, shown.c_str()) != 0;
}

// Receives the response into resultFile, leaving out a header that the
// library would cut off (HeaderToLeaveOut), and closes the connection.
// *head: the response's first bytes, up to the end of its header when it
// ends within kHttpHeaderWindow bytes.
bool ReceiveResponse(FetchRecord& record, std::string_view* head) {
    HeldStart start{Area().headerWindow, sizeof Area().headerWindow,
                    [](std::string_view held, bool last) {
                        return HeaderToLeaveOut(Area().firstLine, held, last);
                    }};
    if (!ReceiveIntoResultFile(Context(), record, [&] {
            return T_RecvToFile(Context(), Area().firstLine, &start) != 0;
        })) {
        return false;
    }
    T_Close(Context());
    Area().heldLength = start.length;
    *head = std::string_view(start.buffer, start.length);
    return true;
}

int FailGet() {
    T_Close(Context());
    ReportError(kErrRetrieveUrl);
    SetStatus(" ");
    return 0;
}

// Fetches the location that the header scan stored in record.url in place
// of the response, which is deleted.
int Redirect(FetchRecord& record, bool locationFound, bool ownFile) {
    unlink(record.resultFile);
    if (ownFile) {
        record.resultFile[0] = '\0';
    }
    LibraryState& library = Library();
    Trace(TraceKind::kAlways, "Redirection status code: %d.  Recursively calling GoGetThisURL()",
          Area().statusCode);
    if (!locationFound || library.redirectDepth >= kMaxRedirections) {
        ReportError(kErrRetrieveUrl);
        SetStatus(" ");
        return 0;
    }
    if (IsSecure(record) && FieldText(record.url).starts_with("http:")) {
        Trace(TraceKind::kAlways, "Redirection from https to http: %s", record.url);
    }
    library.currentType = 0;
    ++library.redirectDepth;
    int result = GoGetThisURL(record.url, &record);
    --library.redirectDepth;
    // A scheme no client handles fails without an id of its own; the caller
    // still learns that the URL could not be retrieved.
    if (!result && record.internalType == kTypeUnknown) {
        ReportError(kErrRetrieveUrl);
    }
    return result;
}

bool BodyShorterThanAnnounced(const FetchRecord& record) {
    struct stat info;
    return stat(record.resultFile, &info) == 0 &&
           static_cast<uint64_t>(info.st_size) < record.contentLength;
}

// Fails the request with error id; the library's own result file goes.
int FailResponse(FetchRecord& record, bool ownFile, ErrorId id) {
    if (ownFile) {
        unlink(record.resultFile);
        record.resultFile[0] = '\0';
    }
    return ReportError(id);
}

// Reads the header of an accepted response from its first bytes (head), or
// follows a redirection instead. Returns the request's result: a response
// that ended inside its header, or whose header is too long to find its end,
// fails, and so does a body that ended before its announced length
// (withBody).
int ReadResponse(FetchRecord& record, std::string_view head, bool ownFile, bool withBody) {
    // The caller follows redirections itself when the library does not.
    if (!CheckStatusLine(Area().firstLine, &Area().statusCode) ||
        (!Library().followRedirections && IsRedirectionStatus(Area().statusCode))) {
        return 1;
    }
    HeaderScan scan = ScanHeader(head, Area().statusCode, record);
    if (Area().statusCode == 301 || Area().statusCode == 302) {
        return Redirect(record, scan.location, ownFile);
    }
    if (scan.bodyStart == std::string_view::npos) {
        Trace(TraceKind::kDetails, "HTTP end of header sequence not found");
        ReportError(kErrHeader);
        return FailResponse(record, ownFile, kErrRetrieveUrl);
    }
    if (!scan.found) {
        return 1;  // nothing says what the document is: it is kept whole
    }
    // The receive has left the header out of the file.
    if (withBody && scan.contentLength && BodyShorterThanAnnounced(record)) {
        Trace(TraceKind::kDetails, "Connection closed before the end of the body: %s",
              record.resultFile);
        return FailResponse(record, ownFile, kErrRetrieveUrl);
    }
    return 1;
}

bool DataSize(const char* data, uint32_t mode, off_t* size) {
    if (mode != 1) {
        *size = static_cast<off_t>(strlen(data));
        return true;
    }
    struct stat info;
    if (stat(data, &info) != 0) {
        return ReportError(kErrTempFile);
    }
    *size = info.st_size;
    return true;
}

int FailPost() {
    T_Close(Context());
    return ReportError(kErrPost);
}

int Get(FetchRecord& record, bool throughProxy) {
    SetStatus("Connecting to: %s", record.host);
    ResetContext(Context(), "HTTP");
    Area().statusCode = 0;
    Area().heldLength = 0;
    if (!T_Connect(Context(), record)) {
        ReportError(kErrConnect);
        return FailGet();
    }
    if (!MakeSecure(record, throughProxy)) {
        return FailGet();
    }
    SetStatus("Retrieving: %s", record.selector);
    if (!SendRequest("GET", record, "")) {
        return FailGet();
    }
    bool ownFile = record.resultFile[0] == '\0';
    std::string_view head;
    if (!ReceiveResponse(record, &head)) {
        ReportError(kErrRetrieveUrl);
        return FailGet();
    }
    record.contentLength = Context().byteCount;
    int result = ReadResponse(record, head, ownFile, true);
    SetStatus(" ");
    return result;
}

}  // namespace

int HttpGet(FetchRecord& record) {
    return Get(record, false);
}

int HttpGetThroughProxy(FetchRecord& record) {
    return Get(record, true);
}

int HttpHead(FetchRecord& record) {
    ResetContext(Context(), "HTTP");
    Area().statusCode = 0;
    Area().heldLength = 0;
    bool ownFile = record.resultFile[0] == '\0';
    std::string_view head;
    if (!T_Connect(Context(), record) || !MakeSecure(record, false) ||
        !SendRequest("HEAD", record, "") || !ReceiveResponse(record, &head)) {
        T_Close(Context());
        return ReportError(kErrRetrieveUrl);
    }
    int result = ReadResponse(record, head, ownFile, false);
    // A redirection to a file URL leaves the name of the user's own file.
    if (record.internalType != kTypeLocalFile) {
        unlink(record.resultFile);
    }
    record.resultFile[0] = '\0';
    return result;
}

int HttpPost(FetchRecord& record, const char* data, uint32_t mode) {
    ResetContext(Context(), "HTTP");
    Area().statusCode = 0;
    Area().heldLength = 0;
    if (!T_Connect(Context(), record) || !MakeSecure(record, false)) {
        return FailPost();
    }
    off_t size = 0;
    if (!DataSize(data, mode, &size)) {
        return FailPost();
    }
    std::string headers = "Content-type: application/x-www-form-urlencoded\r\nContent-length: " +
                          std::to_string(size) + "\r\n";
    if (!SendRequest("POST", record, headers.c_str())) {
        return FailPost();
    }
    int sent = mode == 1 ? T_SendFile(Context(), data) : T_SendInPieces(Context(), data);
    bool ownFile = record.resultFile[0] == '\0';
    std::string_view head;
    if (!sent || !ReceiveResponse(record, &head)) {
        return FailPost();
    }
    return ReadResponse(record, head, ownFile, true);
}

}  // namespace trovel
