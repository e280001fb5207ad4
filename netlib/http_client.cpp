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

namespace trovel {
namespace {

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

// Formats "<method> <target> HTTP/1.0", the Host and User-Agent headers and
// extraHeaders into the work area's request buffer.
bool FormatRequest(const char* method, const FetchRecord& record, const char* extraHeaders) {
    int length = snprintf(Area().request, sizeof Area().request,
                          "%s %s HTTP/1.0\r\nHost: %s\r\n%s\r\n%s\r\n", method,
                          RequestTarget(FieldText(record.selector)).c_str(),
                          HostHeaderValue(record).c_str(), Library().userAgentHeader, extraHeaders);
    return length > 0 && static_cast<size_t>(length) < sizeof Area().request;
}

// Receives the response into resultFile and closes the connection.
bool ReceiveResponse(FetchRecord& record) {
    if (!ReceiveIntoResultFile(Context(), record,
                               [] { return T_RecvToFile(Context(), Area().firstLine) != 0; })) {
        return false;
    }
    T_Close(Context());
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
    library.currentType = 0;
    ++library.redirectDepth;
    int result = GoGetThisURL(record.url, &record);
    --library.redirectDepth;
    // A scheme no client handles (https, most often) fails without an id of
    // its own; the caller still learns that the URL could not be retrieved.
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

// Reads the header of an accepted response and cuts it off, or follows a
// redirection instead. Returns the request's result: a body that ended
// before its announced length (withBody) fails the request.
int ReadResponse(FetchRecord& record, bool ownFile, bool withBody) {
    if (!CheckStatusLine(Area().firstLine, &Area().statusCode)) {
        return 1;
    }
    HeaderScan scan = ScanHeader(Area().statusCode, record);
    if (Area().statusCode == 301 || Area().statusCode == 302) {
        return Redirect(record, scan.location, ownFile);
    }
    if (scan.found && RemoveHeader(record) && withBody && scan.contentLength &&
        BodyShorterThanAnnounced(record)) {
        Trace(TraceKind::kDetails, "Connection closed before the end of the body: %s",
              record.resultFile);
        if (ownFile) {
            unlink(record.resultFile);
            record.resultFile[0] = '\0';
        }
        return ReportError(kErrRetrieveUrl);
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

}  // namespace

int HttpGet(FetchRecord& record) {
    SetStatus("Connecting to: %s", record.host);
    ResetContext(Context(), "HTTP");
    Area().statusCode = 0;
    if (!T_Connect(Context(), record)) {
        ReportError(kErrConnect);
        return FailGet();
    }
    SetStatus("Retrieving: %s", record.selector);
    if (!FormatRequest("GET", record, "") || !T_Send(Context(), Area().request)) {
        return FailGet();
    }
    bool ownFile = record.resultFile[0] == '\0';
    if (!ReceiveResponse(record)) {
        ReportError(kErrRetrieveUrl);
        return FailGet();
    }
    record.contentLength = Context().byteCount;
    int result = ReadResponse(record, ownFile, true);
    SetStatus(" ");
    return result;
}

int HttpHead(FetchRecord& record) {
    ResetContext(Context(), "HTTP");
    Area().statusCode = 0;
    bool ownFile = record.resultFile[0] == '\0';
    if (!T_Connect(Context(), record) || !FormatRequest("HEAD", record, "") ||
        !T_Send(Context(), Area().request) || !ReceiveResponse(record)) {
        T_Close(Context());
        return ReportError(kErrRetrieveUrl);
    }
    int result = ReadResponse(record, ownFile, false);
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
    if (!T_Connect(Context(), record)) {
        return FailPost();
    }
    off_t size = 0;
    if (!DataSize(data, mode, &size)) {
        return FailPost();
    }
    std::string headers = "Content-type: application/x-www-form-urlencoded\r\nContent-length: " +
                          std::to_string(size) + "\r\n";
    if (!FormatRequest("POST", record, headers.c_str()) || !T_Send(Context(), Area().request)) {
        return FailPost();
    }
    int sent = mode == 1 ? T_SendFile(Context(), data) : T_SendInPieces(Context(), data);
    bool ownFile = record.resultFile[0] == '\0';
    if (!sent || !ReceiveResponse(record)) {
        return FailPost();
    }
    return ReadResponse(record, ownFile, true);
}

}  // namespace trovel
