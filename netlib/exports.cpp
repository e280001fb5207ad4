// The exported entry points: thin wrappers that run the entry checks and
// hand the work to the library's parts.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <string>
#include <utility>

#include "netlib/bounded_text.h"
#include "netlib/cso_dialog.h"
#include "netlib/errors.h"
#include "netlib/http_client.h"
#include "netlib/http_response.h"
#include "netlib/library_state.h"
#include "netlib/reporting.h"
#include "netlib/request_headers.h"
#include "netlib/session.h"
#include "netlib/smtp_client.h"
#include "netlib/tls_layer.h"
#include "netlib/transactions.h"
#include "netlib/trovel32.h"
#include "netlib/url_parser.h"
#include "platform/temp_file.h"

using namespace trovel;

namespace {

constexpr size_t kMaxUserAgentLength = 216;
constexpr char kSeparator[] = "------------------------------------------------------------ \n";

Session& Default() {
    return Library().defaultSession;
}

// Marks a transaction entry point on the stack (LibraryState's
// defaultSessionEntries); the outermost one releases the buffers that a
// ShutdownTrovel from inside it left.
class EntryScope {
  public:
    EntryScope() { ++Library().defaultSessionEntries; }
    ~EntryScope() {
        if (--Library().defaultSessionEntries == 0 && !Library().started &&
            Default().hasBuffers()) {
            Default().releaseBuffers();
        }
    }
    static bool active() { return Library().defaultSessionEntries > 0; }
};

std::string_view Text(const char* text) {
    return text ? std::string_view(text) : std::string_view();
}

// Whether every text field of record ends within its size: the caller fills
// some of them, and no field may be read past its end.
bool FieldsTerminated(const FetchRecord& record) {
    auto terminated = [](const auto& field) {
        return memchr(field, '\0', sizeof field) != nullptr;
    };
    return terminated(record.contentType) && terminated(record.nativeFileName) &&
           terminated(record.resultFile) && terminated(record.url) && terminated(record.scheme) &&
           terminated(record.host) && terminated(record.port) && terminated(record.selector) &&
           terminated(record.loginId) && terminated(record.password);
}

// Entry checks and the separator line of a request; a record with a field
// that is not terminated fails with failureId. 0 when the request cannot go
// on.
int BeginRequest(Session& session, const FetchRecord* record, ErrorId failureId) {
    if (!CheckTransactionEntry(session)) {
        return 0;
    }
    if (!record) {
        return ReportError(session, kErrParseUrl);
    }
    if (!FieldsTerminated(*record)) {
        return ReportError(session, failureId);
    }
    session.httpStatus = 0;
    session.buffers->http.heldLength = 0;
    Trace(TraceKind::kAlways, kSeparator);
    return 1;
}

// Any byte below the blank, and DEL: in a header they could start a line.
bool HoldsControlBytes(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        unsigned char byte = static_cast<unsigned char>(c);
        return byte < ' ' || byte == 0x7f;
    });
}

// Checks the caller's header lines and makes them those of options' requests.
int TakeHeaderLines(std::string_view lines, RequestOptions& options) {
    RequestHeaders headers;
    if (!ParseRequestHeaders(lines, &headers)) {
        return 0;
    }
    options.headerLines = std::move(headers.wire);
    options.shownHeaderLines = std::move(headers.shown);
    return 1;
}

// The field name of the response session received last, as
// UtlGetLastHttpField tells it.
int CopyHttpField(const Session& session, const char* name, char* value, uint32_t size) {
    if (value && size > 0) {
        value[0] = '\0';
    }
    std::string_view found;
    if (!name || !session.hasBuffers() || session.httpStatus == 0 ||
        !FindHeaderField(
            std::string_view(session.buffers->http.headerWindow, session.buffers->http.heldLength),
            name, &found)) {
        return 0;
    }
    if (value && size > 0) {
        size_t length = std::min<size_t>(found.size(), size - 1);
        memcpy(value, found.data(), length);
        value[length] = '\0';
    }
    return 1;
}

// The fetch of GoGetThisURLbyProxy on session, after its entry checks.
int FetchThroughProxy(Session& session, std::string_view proxy, std::string_view url,
                      FetchRecord& record) {
    if (!ParseUrl(session, url, record) || !ApplyProxy(proxy, record)) {
        return 0;
    }
    TransactionScope transaction(session, kTypeHttp);
    return HttpGetThroughProxy(session, record);
}

// The options of a session's request that last for its transaction; false
// when its header lines are no header lines.
bool TakeOptions(const TrovelRequest& request, RequestOptions& options) {
    options = {};
    options.followRedirections = request.returnRedirections == 0;
    if (request.maxDocumentBytes != 0) {
        options.maxDocumentBytes = request.maxDocumentBytes;
    }
    if (request.transferTimeoutMs != 0) {
        options.deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(request.transferTimeoutMs);
    }
    return TakeHeaderLines(Text(request.headerLines), options) != 0;
}

// The transfer's own failure may say only that a receive failed: the log is
// to say why.
int ReportTimeout(Session& session, int result) {
    if (!result && std::chrono::steady_clock::now() >= session.options.deadline) {
        ReportError(session, kErrTransferTimedOut);
    }
    return result;
}

}  // namespace

struct TrovelSession {
    Session session;
};

extern "C" {

int StartupTrovel(void) {
    LibraryState& library = Library();
    if (library.started) {
        return 1;
    }
    if (!Default().allocateBuffers()) {
        ReportError(Default(), kErrAllocation);
        return ReportError(Default(), kErrStartupFailed);
    }
    StartTls();
    // What killed processes left behind would otherwise fill the disk.
    platform::RemoveTempFilesOfDeadProcesses("trb");
    library.started = true;
    return 1;
}

void ShutdownTrovel(void) {
    LibraryState& library = Library();
    if (!library.started) {
        return;
    }
    library.started = false;
    StopTls();
    if (EntryScope::active()) {
        AbortTransaction(Default());
    } else {
        Default().releaseBuffers();
    }
}

int GoGetThisURL(const char* url, FetchRecord* record) {
    EntryScope scope;
    if (!BeginRequest(Default(), record, kErrRetrieveUrl)) {
        return 0;
    }
    Trace(TraceKind::kAlways, "Getting this URL: %s", url ? url : "");
    return FetchUrl(Default(), Text(url), *record);
}

int GoGetThisURLbyProxy(const char* proxy, const char* url, FetchRecord* record) {
    EntryScope scope;
    Session& session = Default();
    if (!BeginRequest(session, record, kErrRetrieveUrl)) {
        return 0;
    }
    Trace(TraceKind::kAlways, "Getting this URL: %s (by Proxy from: %s)", url ? url : "",
          proxy ? proxy : "");
    return FetchThroughProxy(session, Text(proxy), Text(url), *record);
}

// The response goes to a temporary file of the library's own, whatever
// resultFile named: GetInfo neither writes nor deletes a file of the caller's.
int GetInfo(const char* url, FetchRecord* record) {
    EntryScope scope;
    Session& session = Default();
    if (!BeginRequest(session, record, kErrRetrieveUrl)) {
        return 0;
    }
    record->resultFile[0] = '\0';
    Trace(TraceKind::kAlways, "Getting info on this URL: %s", url ? url : "");
    if (!ParseUrl(session, Text(url), *record)) {
        return 0;
    }
    if (!IsHttpType(record->internalType)) {
        Trace(TraceKind::kAlways, "Unable to Get Info on this type: %d", record->internalType);
        return 0;
    }
    TransactionScope transaction(session, kTypeHttp);
    return HttpHead(session, *record);
}

int PostThisURL(const char* url, FetchRecord* record, const char* data, uint32_t mode) {
    EntryScope scope;
    Session& session = Default();
    if (!BeginRequest(session, record, kErrPost)) {
        return 0;
    }
    Trace(TraceKind::kAlways, "Posting this URL: %s", url ? url : "");
    if (!ParseUrl(session, Text(url), *record)) {
        return 0;
    }
    if (!IsHttpType(record->internalType) || !data) {
        return ReportError(session, kErrPost);
    }
    TransactionScope transaction(session, kTypeHttp);
    return HttpPost(session, *record, data, mode);
}

int MailSMTP(FetchRecord* record, const char* sender, const char* recipient,
             const char* messagePath) {
    EntryScope scope;
    Session& session = Default();
    if (!CheckTransactionEntry(session)) {
        return 0;
    }
    if (!record || !FieldsTerminated(*record)) {
        return ReportError(session, kErrMail);
    }
    CopyText(record->scheme, "SMTP");
    record->internalType = kTypeMail;
    TransactionScope transaction(session, kTypeMail);
    return SendMail(session, *record, sender, recipient, messagePath);
}

int Abort(void) {
    if (!Library().started) {
        return ReportError(Default(), kErrNotStarted);
    }
    return AbortTransaction(Default());
}

int SetNewsServer(const char* host) {
    return SetNewsServerName(Text(host));
}

void SetProgressMeterHwnd(TrovelWindow window) {
    Default().progressWindow = window;
}

int SetUserAgent(const char* agent) {
    if (!agent || strlen(agent) > kMaxUserAgentLength || HoldsControlBytes(agent)) {
        return 0;
    }
    Library().settings.setUserAgentHeader("User-Agent: " + std::string(agent) + "\r\nAccept: */*");
    return 1;
}

int SetCAFile(const char* path) {
    return SetTrustedCaFile(Default(), Text(path));
}

int SetRequestHeaders(const char* lines) {
    return TakeHeaderLines(Text(lines), Default().options);
}

void SetFollowRedirections(int flag) {
    Default().options.followRedirections = flag != 0;
}

void TraceNetTransactions(int flag) {
    Library().trace.transactions = flag;
}

void TraceSocket(int flag) {
    Library().trace.socket = flag;
}

void TraceDetails(int flag) {
    Library().trace.details = flag;
}

void TraceToDebug(int flag) {
    Library().trace.toDebugger = flag;
}

int TraceToWindow(int flag, TrovelWindow window) {
    Library().trace.window = flag == 1 ? window : 0;
    return flag == 1 ? 1 : 0;
}

uint32_t UtlGetLastError(void) {
    return Default().lastError;
}

int32_t UtlGetLastHttpStatus(void) {
    return Default().httpStatus;
}

TrovelSession* TrovelOpenSession(void) {
    TrovelSession* opened = new (std::nothrow) TrovelSession;
    if (opened && !opened->session.allocateBuffers()) {
        delete opened;
        return nullptr;
    }
    return opened;
}

void TrovelCloseSession(TrovelSession* session) {
    delete session;
}

int TrovelSessionFetch(TrovelSession* handle, const TrovelRequest* request, FetchRecord* record,
                       TrovelResponse* response) {
    if (!handle || !request || !response) {
        return 0;
    }
    Session& session = handle->session;
    *response = {};
    if (!BeginRequest(session, record, kErrRetrieveUrl)) {
        response->errorId = session.lastError;
        return 0;
    }
    session.lastError = 0;
    if (!TakeOptions(*request, session.options)) {
        // Nothing was sent: the caller may send the request without them.
        session.options = {};
        response->errorId = kErrHeaderLinesRefused;
        return 0;
    }
    std::string_view url = Text(request->url);
    std::string_view proxy = Text(request->proxy);
    int result = 0;
    if (proxy.empty()) {
        Trace(TraceKind::kAlways, "Getting this URL: %.*s", static_cast<int>(url.size()),
              url.data());
        result = FetchUrl(session, url, *record);
    } else {
        Trace(TraceKind::kAlways, "Getting this URL: %.*s (by Proxy from: %.*s)",
              static_cast<int>(url.size()), url.data(), static_cast<int>(proxy.size()),
              proxy.data());
        result = FetchThroughProxy(session, proxy, url, *record);
    }
    result = ReportTimeout(session, result);
    session.options = {};
    response->httpStatus = session.httpStatus;
    response->errorId = result ? 0 : session.lastError;
    return result;
}

int TrovelAbortSession(TrovelSession* session) {
    return session ? AbortTransaction(session->session) : 0;
}

void TrovelSetSessionProgressWindow(TrovelSession* session, TrovelWindow window) {
    if (session) {
        session->session.progressWindow = window;
    }
}

void TrovelSetSessionProgressCallback(TrovelSession* session, TrovelProgressCallback callback,
                                      void* context) {
    if (session) {
        session->session.progress = callback;
        session->session.progressContext = context;
    }
}

void TrovelSetSessionBlockingHook(TrovelSession* session, TrovelBlockingHook hook, void* context) {
    if (session) {
        session->session.hook = hook;
        session->session.hookContext = context;
    }
}

int UtlGetLastHttpField(const char* name, char* value, uint32_t size) {
    return CopyHttpField(Default(), name, value, size);
}

int TrovelSessionHttpField(TrovelSession* session, const char* name, char* value, uint32_t size) {
    if (!session) {
        return 0;
    }
    return CopyHttpField(session->session, name, value, size);
}

intptr_t GetCSOInput(TrovelWindow dialog, uint32_t message, uintptr_t wParam, intptr_t) {
    return CsoDialogProcedure(dialog, message, wParam);
}

}  // extern "C"
