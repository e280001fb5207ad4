#include "engine/trovel_network.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

#include "engine/header_lines.h"
#include "engine/retrieval_run.h"
#include "engine/robots.h"
#include "engine/run_messages.h"
#include "engine/url_resolution.h"
#include "foundation/field_text.h"
#include "platform/window.h"

namespace gtrx {
namespace {

using Clock = std::chrono::steady_clock;

// The retry's text is shown in a small status field.
constexpr size_t kRetryingTextLimit = 19;
constexpr size_t kStatusLineLimit = 64;
// A location longer than a URL the library takes names nowhere it can go.
constexpr size_t kMaxFieldLength = 1024;

bool IsAcceptedStatus(int status) {
    return (status >= 200 && status <= 203) || (status >= 301 && status <= 303);
}

// The status line at the head of an error reply, which the library leaves
// whole, up to its first control byte; "HTTP status N" when there is none.
std::string ErrorStatusLine(const FetchRecord& record, int status) {
    std::ifstream reply{std::string(FieldText(record.resultFile)), std::ios::binary};
    char head[kStatusLineLimit] = {};
    reply.read(head, sizeof head - 1);
    std::string_view line(head, static_cast<size_t>(reply.gcount()));
    auto control = std::find_if(line.begin(), line.end(),
                                [](char c) { return static_cast<unsigned char>(c) < ' '; });
    line = line.substr(0, static_cast<size_t>(control - line.begin()));
    return line.empty() ? "HTTP status " + std::to_string(status) : std::string(line);
}

// The server whose session fetches entry.
std::string ServerOf(const UrlEntry& entry) {
    return std::string(SchemeName(entry.schemeKind)) + "://" + entry.hostName;
}

}  // namespace

TrovelNetwork::TrovelNetwork(const NetLibraryEntryPoints& library, FrontEnd& frontEnd)
    : library_(library), frontEnd_(frontEnd), sessions_(library) {
    frontEnd_.SetTransferAbort([this] {
        if (transferring_) {
            library_.TrovelAbortSession(transferring_);
        }
    });
}

TrovelNetwork::~TrovelNetwork() {
    frontEnd_.SetTransferAbort(nullptr);
}

int TrovelNetwork::BlockingHook(void* context) {
    TrovelNetwork& network = *static_cast<TrovelNetwork*>(context);
    FrontEnd& frontEnd = network.frontEnd_;
    if (frontEnd.CancelRequested() || frontEnd.SkipRequested()) {
        // Confirmed before the library began this wait (while it reported its
        // progress, say), the abort may have found nothing to stop yet.
        if (network.transferring_) {
            network.library_.TrovelAbortSession(network.transferring_);
        }
        return 0;
    }
    platform::WindowHandle window = frontEnd.StatusWindow();
    platform::WindowMessage message;
    if (!window || !platform::PeekWindowMessage(window, &message)) {
        return 0;
    }
    platform::DispatchWindowMessage(message);
    return 1;
}

bool TrovelNetwork::FetchDocument(RetrievalRun& run, FetchRecord& record, UrlEntry& entry) {
    return fetch(run, record, entry, true);
}

bool TrovelNetwork::fetch(RetrievalRun& run, FetchRecord& record, const UrlEntry& entry,
                          bool reportHttpStatus) {
    std::memset(&record, 0, sizeof record);
    lastReply_ = {};
    if (entry.schemeKind == SchemeFtp) {
        CopyField(record.loginId, "Anonymous");
        CopyField(record.password, run.settings->email);
    }
    frontEnd_.ClearSkipRequested();
    frontEnd_.ClearHostFailureSeen();
    if (frontEnd_.CancelRequested()) {
        // Once Cancel is confirmed nothing watches a transfer (neither
        // Cancel nor the idle timeout could end it): start none.
        frontEnd_.SetCurrentFetchUrl(nullptr);
        return false;
    }
    frontEnd_.EnableSkipCurrent(true);
    bool fetched = fetchWithRetry(run, record, entry);
    frontEnd_.DestroyShutdownNotice();
    frontEnd_.EnableSkipCurrent(false);
    frontEnd_.SetCurrentFetchUrl(nullptr);
    return correctResult(run, record, entry, fetched, reportHttpStatus);
}

std::string TrovelNetwork::HttpField(TrovelSession* session, const char* name) const {
    char value[kMaxFieldLength];
    return library_.TrovelSessionHttpField(session, name, value, sizeof value) == 1 ? value : "";
}

std::string TrovelNetwork::headerLines(RetrievalRun& run, const UrlEntry& entry) const {
    return RequestHeaderLines(run.settings->headers,
                              run.cookies.headerValue(entry, std::time(nullptr)));
}

bool TrovelNetwork::fetchWithRetry(RetrievalRun& run, FetchRecord& record, const UrlEntry& entry) {
    SchemeSlot* slot = SlotOf(run, entry);
    std::string lines = headerLines(run, entry);
    TrovelRequest request{};
    request.url = entry.urlText.c_str();
    request.headerLines = lines.c_str();
    request.proxy = slot && slot->proxy ? slot->proxy->c_str() : nullptr;
    request.returnRedirections = 1;
    request.transferTimeoutMs = run.settings->transfer_timeout * 1000;
    request.maxDocumentBytes = uint64_t{run.maxOutputKB} * 1024;
    TrovelSession* session = sessions_.sessionFor(ServerOf(entry));
    if (!session) {
        return false;
    }
    library_.TrovelSetSessionProgressWindow(session, frontEnd_.StatusWindow());
    for (int attempt = 1;; ++attempt) {
        TrovelResponse response{};
        transferring_ = session;
        bool fetched = library_.TrovelSessionFetch(session, &request, &record, &response) == 1;
        if (!fetched && response.errorId == kLibraryErrorHeaderLines) {
            // Refused before anything was sent: the request goes without them.
            ReportRunMessage(run, false, IdHeadersNotSent, {entry.urlText});
            request.headerLines = nullptr;
            fetched = library_.TrovelSessionFetch(session, &request, &record, &response) == 1;
        }
        transferring_ = nullptr;
        lastReply_ = {response.httpStatus, HttpField(session, "location"),
                      HttpField(session, "retry-after")};
        if (fetched || attempt == 2 || frontEnd_.SkipRequested() || frontEnd_.CancelRequested() ||
            !frontEnd_.HostFailureSeen()) {
            return fetched;
        }
        ReportRunMessage(run, false, IdRetrying);
        frontEnd_.SetStatusText(FormatMessage(IdRetrying, {}, kRetryingTextLimit));
        // Not a wait that dispatches messages: Cancel takes effect after it.
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

bool TrovelNetwork::correctResult(RetrievalRun& run, FetchRecord& record, const UrlEntry& entry,
                                  bool fetched, bool reportHttpStatus) {
    std::string resultFile(FieldText(record.resultFile));
    if (resultFile.empty()) {
        return false;
    }
    if (entry.schemeKind == SchemeFile) {
        record.callerFlag = 1;  // the user's own file: never deleted
        struct stat info;
        if (stat(resultFile.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            return false;
        }
        record.contentLength = static_cast<uint32_t>(std::min<off_t>(info.st_size, UINT32_MAX));
        return fetched;
    }
    if (FieldText(record.scheme) == "file") {
        // A server redirected to a local file: it is not the server's to read.
        record.callerFlag = 1;
        record.resultFile[0] = '\0';
        ReportRunMessage(run, false, IdOutOfBounds, {FieldText(record.url)});
        return false;
    }
    if (fetched && lastReply_.redirects()) {
        // The run follows it itself, or not.
        unlink(resultFile.c_str());
        record.resultFile[0] = '\0';
        return false;
    }
    if (entry.schemeKind == SchemeFtp) {
        std::string_view url = FieldText(record.url);
        if (url.size() >= 2 && url.ends_with("//")) {
            record.url[url.size() - 1] = '\0';
        }
    }
    if (int status = fetched ? lastReply_.status : 0; status != 0 && !IsAcceptedStatus(status)) {
        if (reportHttpStatus) {
            std::string line = ErrorStatusLine(record, status);
            LogFetchProblem(run, line);
            if (!run.fetchProblemsMuted) {
                frontEnd_.ShowFetchProblem(line);
            }
        }
        unlink(resultFile.c_str());
        record.resultFile[0] = '\0';
        return false;
    }
    return fetched;
}

void TrovelNetwork::HostNotResponding(RetrievalRun& run, CHost& host) {
    if (run.settings->attend == 0) {
        return;
    }
    switch (host.failState) {
        case HostOk:
            host.failState = HostFailedOnce;
            break;
        case HostFailedOnce: {
            int answer = ShowMessage(frontEnd_, 0, true, IdHostNotResponding, {host.name});
            host.failState = answer == ButtonYes ? HostSkipped : HostOk;
            break;
        }
        case HostSkipped:
            break;
    }
}

Clock::time_point TrovelNetwork::Now() {
    return Clock::now();
}

void TrovelNetwork::Wait(std::chrono::milliseconds duration) {
    auto end = Clock::now() + duration;
    while (frontEnd_.StatusWindow() && Clock::now() < end) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        platform::WaitWindowMessage(static_cast<int>(std::max<int64_t>(left.count(), 0)));
        if (frontEnd_.PumpStatusMessages()) {
            return;
        }
    }
}

void TrovelNetwork::InstallBlockingHook() {
    sessions_.setBlockingHook(&TrovelNetwork::BlockingHook, this);
}

void TrovelNetwork::RemoveBlockingHook() {
    sessions_.setBlockingHook(nullptr, nullptr);
}

RobotsFetch TrovelNetwork::FetchRobots(RetrievalRun& run, FetchRecord& record, UrlEntry& robots) {
    if (fetch(run, record, robots, false)) {
        return RobotsFetch::Fetched;
    }
    int status = lastReply_.status;
    return frontEnd_.HostFailureSeen() || (status >= 500 && status <= 599)
               ? RobotsFetch::Unreachable
               : RobotsFetch::Missing;
}

void TrovelNetwork::ParseRobots(RetrievalRun& run, FetchRecord& record, CHost& host) {
    gtrx::ParseRobots(run, record, host);
}

RobotsState TrovelNetwork::CheckRobots(const CHost& host, const UrlEntry& entry) {
    return gtrx::CheckRobots(host, entry);
}

}  // namespace gtrx
