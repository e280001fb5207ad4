// The exported entry points: thin wrappers that run the entry checks and
// hand the work to the library's parts.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <utility>

#include "netlib/bounded_text.h"
#include "netlib/cso_dialog.h"
#include "netlib/errors.h"
#include "netlib/http_client.h"
#include "netlib/http_response.h"
#include "netlib/library_state.h"
#include "netlib/reporting.h"
#include "netlib/request_headers.h"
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

void ReleaseBlocks() {
    LibraryState& library = Library();
    CloseAllContexts();
    delete library.contexts;
    delete library.http;
    library.contexts = nullptr;
    library.http = nullptr;
}

// Marks a transaction entry point on the stack: ShutdownTrovel called from
// inside it (through the caller's message pump) leaves the blocks to be
// released when the outermost one returns.
class EntryScope {
  public:
    EntryScope() { ++depth_; }
    ~EntryScope() {
        if (--depth_ == 0 && !Library().started && Library().contexts) {
            ReleaseBlocks();
        }
    }
    static bool active() { return depth_ > 0; }

  private:
    static inline int depth_ = 0;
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
int BeginRequest(const FetchRecord* record, ErrorId failureId) {
    if (!CheckTransactionEntry()) {
        return 0;
    }
    if (!record) {
        return ReportError(kErrParseUrl);
    }
    if (!FieldsTerminated(*record)) {
        return ReportError(failureId);
    }
    Library().http->statusCode = 0;
    Library().http->heldLength = 0;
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

// Runs fetch as the transaction of type, so that Abort finds it.
template <typename Fetch>
int RunAs(int32_t type, Fetch fetch) {
    Library().currentType = type;
    int result = fetch();
    Library().currentType = 0;
    return result;
}

}  // namespace

extern "C" {

int StartupTrovel(void) {
    LibraryState& library = Library();
    if (library.started) {
        return 1;
    }
    if (!library.contexts) {
        library.contexts = new (std::nothrow) TransactionContexts{};
        library.http = new (std::nothrow) HttpWorkArea{};
        if (!library.contexts || !library.http) {
            delete library.contexts;
            delete library.http;
            library.contexts = nullptr;
            library.http = nullptr;
            ReportError(kErrAllocation);
            return ReportError(kErrStartupFailed);
        }
        TransactionContexts& contexts = *library.contexts;
        ResetContext(contexts.http, "HTTP");
        ResetContext(contexts.gopher, "Gopher");
        ResetContext(contexts.nntp, "nntp");
        ResetContext(contexts.control, "smtp");
        ResetContext(contexts.listen, "LISTEN");
        ResetContext(contexts.data, "DTP");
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
        AbortTransaction();
    } else {
        ReleaseBlocks();
    }
}

int GoGetThisURL(const char* url, FetchRecord* record) {
    EntryScope scope;
    if (!BeginRequest(record, kErrRetrieveUrl)) {
        return 0;
    }
    Trace(TraceKind::kAlways, "Getting this URL: %s", url ? url : "");
    if (!ParseUrl(Text(url), *record)) {
        return 0;
    }
    return RunAs(record->internalType, [&] {
        CloseKeptConnections(record->internalType);
        return RunTransaction(*record);
    });
}

int GoGetThisURLbyProxy(const char* proxy, const char* url, FetchRecord* record) {
    EntryScope scope;
    if (!BeginRequest(record, kErrRetrieveUrl)) {
        return 0;
    }
    Trace(TraceKind::kAlways, "Getting this URL: %s (by Proxy from: %s)", url ? url : "",
          proxy ? proxy : "");
    if (!ParseUrl(Text(url), *record) || !ApplyProxy(Text(proxy), *record)) {
        return 0;
    }
    return RunAs(kTypeHttp, [&] { return HttpGetThroughProxy(*record); });
}

// The response goes to a temporary file of the library's own, whatever
// resultFile named: GetInfo neither writes nor deletes a file of the caller's.
int GetInfo(const char* url, FetchRecord* record) {
    EntryScope scope;
    if (!BeginRequest(record, kErrRetrieveUrl)) {
        return 0;
    }
    record->resultFile[0] = '\0';
    Trace(TraceKind::kAlways, "Getting info on this URL: %s", url ? url : "");
    if (!ParseUrl(Text(url), *record)) {
        return 0;
    }
    if (!IsHttpType(record->internalType)) {
        Trace(TraceKind::kAlways, "Unable to Get Info on this type: %d", record->internalType);
        return 0;
    }
    return RunAs(kTypeHttp, [&] { return HttpHead(*record); });
}

int PostThisURL(const char* url, FetchRecord* record, const char* data, uint32_t mode) {
    EntryScope scope;
    if (!BeginRequest(record, kErrPost)) {
        return 0;
    }
    Trace(TraceKind::kAlways, "Posting this URL: %s", url ? url : "");
    if (!ParseUrl(Text(url), *record)) {
        return 0;
    }
    if (!IsHttpType(record->internalType) || !data) {
        return ReportError(kErrPost);
    }
    return RunAs(kTypeHttp, [&] { return HttpPost(*record, data, mode); });
}

int MailSMTP(FetchRecord* record, const char* sender, const char* recipient,
             const char* messagePath) {
    EntryScope scope;
    if (!CheckTransactionEntry()) {
        return 0;
    }
    if (!record || !FieldsTerminated(*record)) {
        return ReportError(kErrMail);
    }
    CopyText(record->scheme, "SMTP");
    record->internalType = kTypeMail;
    return RunAs(kTypeMail, [&] { return SendMail(*record, sender, recipient, messagePath); });
}

int Abort(void) {
    if (!Library().started) {
        return ReportError(kErrNotStarted);
    }
    return AbortTransaction();
}

int SetNewsServer(const char* host) {
    return SetNewsServerName(Text(host));
}

void SetProgressMeterHwnd(TrovelWindow window) {
    Library().progressWindow = window;
}

int SetUserAgent(const char* agent) {
    if (!agent || strlen(agent) > kMaxUserAgentLength || HoldsControlBytes(agent)) {
        return 0;
    }
    snprintf(Library().userAgentHeader, sizeof Library().userAgentHeader,
             "User-Agent: %s\r\nAccept: */*", agent);
    return 1;
}

int SetCAFile(const char* path) {
    return SetTrustedCaFile(Text(path));
}

int SetRequestHeaders(const char* lines) {
    RequestHeaders headers;
    if (!ParseRequestHeaders(Text(lines), &headers)) {
        return 0;
    }
    Library().requestHeaders = std::move(headers.wire);
    Library().shownRequestHeaders = std::move(headers.shown);
    return 1;
}

void SetFollowRedirections(int flag) {
    Library().followRedirections = flag != 0;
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
    return Library().lastError;
}

int32_t UtlGetLastHttpStatus(void) {
    return Library().http ? Library().http->statusCode : 0;
}

int UtlGetLastHttpField(const char* name, char* value, uint32_t size) {
    if (value && size > 0) {
        value[0] = '\0';
    }
    const HttpWorkArea* area = Library().http;
    std::string_view found;
    if (!name || !area || area->statusCode == 0 ||
        !FindHeaderField(std::string_view(area->headerWindow, area->heldLength), name, &found)) {
        return 0;
    }
    if (value && size > 0) {
        size_t length = std::min<size_t>(found.size(), size - 1);
        memcpy(value, found.data(), length);
        value[length] = '\0';
    }
    return 1;
}

intptr_t GetCSOInput(TrovelWindow dialog, uint32_t message, uintptr_t wParam, intptr_t) {
    return CsoDialogProcedure(dialog, message, wParam);
}

}  // extern "C"
