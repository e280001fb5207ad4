/*
 * Fetches a run's URLs through the network library and settles which results count. FetchDocument
 * and FetchRobots both go through fetch, which clears the record, has fetchWithRetry take an
 * answer from the cache, from a transfer made ahead or from a borrowed session, and lets
 * correctResult turn away what is no usable file. The members lastReply_, freshness_ and
 * cachedCopyLost_ describe the latest answer, so they must be read before the next request. While
 * a fetch call runs, transferring_ holds its session for the abort and BlockingHook. Channels for
 * requests made ahead share sessions_ with this class.
 */
#include "engine/trovel_network.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

#include "engine/fetch_scheduler.h"
#include "engine/header_lines.h"
#include "engine/retrieval_run.h"
#include "engine/robots.h"
#include "engine/run_cache.h"
#include "engine/run_messages.h"
#include "engine/session_channel.h"
#include "engine/url_resolution.h"
#include "foundation/field_text.h"
#include "platform/window.h"

namespace gtrx {
namespace {

using Clock = std::chrono::steady_clock;

// The retry's text is shown in a small status field.
constexpr size_t kRetryingTextLimit = 19;
// The size of the buffer in ErrorStatusLine, its closing zero included, so a line is cut at 63
// characters.
constexpr size_t kStatusLineLimit = 64;
// The longest header lines the library takes.
constexpr size_t kMaxRequestHeaderBytes = 4096;
// A location longer than a URL the library takes names nowhere it can go.
constexpr size_t kMaxFieldLength = 1024;

// correctResult deals with redirections first, so a status of 301 to 303 gets here only when
// redirects() did not take it for one. Other codes, such as 204 or 404, are refused.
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

TrovelNetwork::TrovelNetwork(const NetLibraryEntryPoints& library, FrontEnd& frontEnd,
                             std::chrono::seconds idleLimit)
    : library_(library), frontEnd_(frontEnd), idleLimit_(idleLimit), sessions_(library) {
    // The front-end may call this at a moment when no fetch is running; transferring_ is then null
    // and there is nothing to stop.
    frontEnd_.SetTransferAbort([this] {
        if (transferring_) {
            library_.TrovelAbortSession(transferring_);
        }
    });
}

TrovelNetwork::~TrovelNetwork() {
    // The function handed over in the constructor captures this, so it must not stay behind in the
    // front-end.
    frontEnd_.SetTransferAbort(nullptr);
}

// Keeps the status window alive while the library waits: each call dispatches at most one message
// and returns 1 if it did, 0 if there was none. A confirmed Cancel or Skip is looked at first and
// stops the transfer instead.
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
    return fetch(run, record, entry, CacheKind::Document);
}

// Makes one request from start to end for either kind. The kind decides whether an HTTP error is
// reported and whether the cache is told the freshness: both happen for documents only.
bool TrovelNetwork::fetch(RetrievalRun& run, FetchRecord& record, const UrlEntry& entry,
                          CacheKind kind) {
    std::memset(&record, 0, sizeof record);
    lastReply_ = {};
    freshness_ = Freshness::NotCompared;
    cachedCopyLost_ = false;
    if (entry.schemeKind == SchemeFtp) {
        CopyField(record.loginId, "Anonymous");
        CopyField(record.password, run.settings->email);
    }
    // Both flags must be cleared before the request, because fetchWithRetry and FetchRobots read
    // them as news about this one.
    frontEnd_.ClearSkipRequested();
    frontEnd_.ClearHostFailureSeen();
    if (frontEnd_.CancelRequested()) {
        // Once Cancel is confirmed nothing watches a transfer (neither
        // Cancel nor the idle timeout could end it): start none.
        frontEnd_.SetCurrentFetchUrl(nullptr);
        if (run.ahead) {
            run.ahead->stop();
        }
        return false;
    }
    frontEnd_.EnableSkipCurrent(true);
    bool fetched = fetchWithRetry(run, record, entry, kind);
    frontEnd_.DestroyShutdownNotice();
    frontEnd_.EnableSkipCurrent(false);
    frontEnd_.SetCurrentFetchUrl(nullptr);
    // Called even after a failure, since it also sorts out the file and flags that the record may
    // hold.
    fetched = correctResult(run, record, entry, fetched, kind == CacheKind::Document);
    if (run.cache) {
        if (kind == CacheKind::Document) {
            run.cache->tell(run, entry.urlText, freshness_);
        }
        run.cache->reportTrouble(run);
    }
    return fetched;
}

// Gives an empty string when the library does not return 1. The session must still be borrowed,
// and the reply not yet replaced by another fetch.
std::string TrovelNetwork::HttpField(TrovelSession* session, const char* name) const {
    char value[kMaxFieldLength];
    return library_.TrovelSessionHttpField(session, name, value, sizeof value) == 1 ? value : "";
}

// Builds the request for fetches made now and for those made ahead, so that both send the same and
// an answer to one serves for the other.
TransferRequest TrovelNetwork::requestFor(RetrievalRun& run, const UrlEntry& entry,
                                          CacheKind kind) const {
    SchemeSlot* slot = SlotOf(run, entry);
    TransferRequest request;
    request.cacheKind = kind;
    request.server = ServerOf(entry);
    request.url = entry.urlText;
    request.proxy = slot && slot->proxy ? *slot->proxy : std::string();
    request.headerLines = RequestHeaderLines(run.settings->headers,
                                             run.cookies.headerValue(entry, std::time(nullptr)));
    request.transferTimeoutMs = run.settings->transfer_timeout * 1000;
    // Widened before the multiplication: 4194304 KB is 4294967296 bytes, which would wrap to 0 in
    // 32 bits.
    request.maxDocumentBytes = uint64_t{run.maxOutputKB} * 1024;
    if (run.cache) {
        // Comes last, when the URL and header lines it works with are in place.
        run.cache->prepare(request);
    }
    return request;
}

// Tries the cache, then a transfer made ahead, then the library itself. A second attempt follows
// only when the front-end saw the host fail and the user neither skipped nor cancelled; there is
// no third. Repeating a request because the cached copy was lost does not count as an attempt.
bool TrovelNetwork::fetchWithRetry(RetrievalRun& run, FetchRecord& record, const UrlEntry& entry,
                                   CacheKind kind) {
    TransferRequest made = requestFor(run, entry, kind);
    if (run.cache) {
        TransferResult answered;
        if (run.cache->answer(made, answered)) {
            return take(std::move(answered), record);
        }
    }
    // Counts a transfer made ahead as well: if that one met a host failure, the request below
    // starts at 2 and is the last.
    int attempt = 1;
    if (run.ahead && run.ahead->madeAhead(entry.urlText)) {
        // Made ahead, it was the first attempt.
        bool fetched = takeAhead(run, record, entry);
        if (cachedCopyLost_) {
            made = requestFor(run, entry, kind);  // the cache has no copy to confirm now
        } else if (fetched || frontEnd_.SkipRequested() || frontEnd_.CancelRequested() ||
                   !frontEnd_.HostFailureSeen()) {
            return fetched;
        } else {
            retryAfterASecond(run);
            attempt = 2;
        }
    }
    // Holds pointers into the strings of made, so made must outlive it, and asked() must be called
    // again whenever made is replaced.
    TrovelRequest request = made.asked();
    TrovelSession* session = sessions_.borrow(made.server);
    if (!session) {
        return false;
    }
    // Returns the session on each way out of the loop below, an exception included.
    struct GiveBack {
        ~GiveBack() { sessions.giveBack(session); }
        NetSessions& sessions;
        TrovelSession* session;
    } giveBack{sessions_, session};
    // Here the messages go to the status window itself and not to a callback, as they do in
    // SessionChannel.
    library_.TrovelSetSessionProgressCallback(session, nullptr, nullptr);
    library_.TrovelSetSessionProgressWindow(session, frontEnd_.StatusWindow());
    library_.TrovelSetSessionBlockingHook(session, hookInstalled_ ? &BlockingHook : nullptr, this);
    for (bool askedAgain = false;; ++attempt) {
        TrovelResponse response{};
        transferring_ = session;
        bool fetched = library_.TrovelSessionFetch(session, &request, &record, &response) == 1;
        if (!fetched && response.errorId == kLibraryErrorHeaderLines) {
            // Refused before anything was sent: the request goes without them.
            ReportRunMessage(run, false, IdHeadersNotSent, {entry.urlText});
            request.headerLines = nullptr;
            // Without its header lines the request no longer asks whether the cached copy is
            // current, and the cache must not treat the answer as if it did.
            made.conditional = false;
            fetched = library_.TrovelSessionFetch(session, &request, &record, &response) == 1;
        }
        // From here an abort must not reach the session, which has no fetch running.
        transferring_ = nullptr;
        lastReply_ = {response.httpStatus, HttpField(session, "location"),
                      HttpField(session, "retry-after"), HttpField(session, "etag"),
                      HttpField(session, "last-modified")};
        // The answer passes through the cache, which may change it; take then copies the outcome
        // back into record and the members.
        if (run.cache) {
            TransferResult result;
            result.delivered = fetched;
            result.record = record;
            result.reply = lastReply_;
            run.cache->received(made, result);
            fetched = take(std::move(result), record);
            // Asked again once at most: the exchange lets the first loss through and makes a
            // second one count as an ordinary failure.
            if (cachedCopyLost_ && !std::exchange(askedAgain, true)) {
                made = requestFor(run, entry, kind);  // the cache has no copy to confirm now
                request = made.asked();
                // Balances the loop's ++attempt: 1 goes to 0 and back to 1, so the right to a
                // retry is kept.
                --attempt;
                continue;
            }
        }
        if (fetched || attempt == 2 || frontEnd_.SkipRequested() || frontEnd_.CancelRequested() ||
            !frontEnd_.HostFailureSeen()) {
            return fetched;
        }
        retryAfterASecond(run);
    }
}

// Makes result the latest answer, wherever it came from, and returns whether a file was delivered.
bool TrovelNetwork::take(TransferResult result, FetchRecord& record) {
    record = result.record;
    lastReply_ = std::move(result.reply);
    freshness_ = result.freshness;
    cachedCopyLost_ = result.cachedCopyLost;
    return result.delivered;
}

void TrovelNetwork::retryAfterASecond(RetrievalRun& run) {
    ReportRunMessage(run, false, IdRetrying);
    frontEnd_.SetStatusText(FormatMessage(IdRetrying, {}, kRetryingTextLimit));
    // Not a wait that dispatches messages: Cancel takes effect after it.
    std::this_thread::sleep_for(std::chrono::seconds(1));
}

// Waits for a transfer made ahead while keeping the status window working, then replays its
// messages there, so the front-end learns of errors as if the transfer ran now. The first function
// returns false to end the wait, on Cancel or Skip.
bool TrovelNetwork::takeAhead(RetrievalRun& run, FetchRecord& record, const UrlEntry& entry) {
    TransferResult result = run.ahead->take(
        entry.urlText,
        [&] {
            if (frontEnd_.PumpStatusMessages()) {
                run.ahead->stop();  // Cancel: nothing more is fetched
                return false;
            }
            frontEnd_.SetTransfersInProgress(run.ahead->transfersInProgress());
            return !frontEnd_.SkipRequested();
        },
        [&](const ProgressMessage& told) {
            errno = told.systemError;  // the front-end reads the reason of an error there
            platform::SendWindowMessage(
                frontEnd_.StatusWindow(), told.message, told.wParam,
                told.holdsText ? reinterpret_cast<intptr_t>(told.text.c_str()) : told.number);
        });
    // Copied out first, because result is moved away on the next line.
    bool timedOut = result.timedOut;
    bool delivered = take(std::move(result), record);
    if (timedOut) {
        std::string reason = FormatMessage(
            IdTransferTimedOut, {static_cast<uint32_t>(idleLimit_.count()), entry.urlText},
            kRunMessageLimit);
        LogFetchProblem(run, reason);
        frontEnd_.ShowFetchProblem(reason);
    }
    return delivered;
}

// Decides whether the fetched file may be used. The order matters: local files come before the
// HTTP tests, which would have no meaning for them, and redirections before the status test. Where
// a reply is turned away, resultFile is emptied so that no caller reads a deleted or foreign file.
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
        // Capped to fit the field: a file of 5 GiB is given as 4294967295.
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
    // The target stays in lastReply_, so only the body of the redirecting reply is lost.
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
    // A failed fetch counts as status 0 here and skips the test; it returns false below with its
    // resultFile left to the caller.
    if (int status = fetched ? lastReply_.status : 0; status != 0 && !IsAcceptedStatus(status)) {
        if (reportHttpStatus) {
            // The line is read from the reply's file, so this must come before the unlink.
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

// The first failure of a host is only noted; the second asks the user. Yes skips the host from
// then on, while any other answer sets it back to HostOk, so it takes two more failures before the
// question returns. With attend at 0 nothing is noted or asked.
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

// Waits in slices that end when a window message arrives, and returns early on Cancel. Without a
// status window it does not wait at all.
void TrovelNetwork::Wait(std::chrono::milliseconds duration) {
    auto end = Clock::now() + duration;
    while (frontEnd_.StatusWindow() && Clock::now() < end) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        // The end may pass between the loop's test and this line, so a negative rest is raised to
        // 0.
        platform::WaitWindowMessage(static_cast<int>(std::max<int64_t>(left.count(), 0)));
        if (frontEnd_.PumpStatusMessages()) {
            return;
        }
    }
}

// Takes effect with the next request: a session gets its hook when fetchWithRetry borrows it.
void TrovelNetwork::InstallBlockingHook() {
    hookInstalled_ = true;
}

void TrovelNetwork::RemoveBlockingHook() {
    hookInstalled_ = false;
}

// Tells a server without a robots file from one that could not say: a 404 is Missing, while a 503
// or a host failure is Unreachable, for which MayFetchSitemap refuses the server.
RobotsFetch TrovelNetwork::FetchRobots(RetrievalRun& run, FetchRecord& record, UrlEntry& robots) {
    if (fetch(run, record, robots, CacheKind::Robots)) {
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
    // The namespace must be written out: the plain name would find this method, which would call
    // itself without end.
    return gtrx::CheckRobots(host, entry);
}

std::unique_ptr<TransferChannel> TrovelNetwork::OpenTransferChannel() {
    // The channel keeps references to library_ and sessions_, so it must be gone before this
    // object is.
    return std::make_unique<SessionChannel>(library_, sessions_, idleLimit_);
}

bool TrovelNetwork::RequestAhead(RetrievalRun& run, const UrlEntry& url, CacheKind kind,
                                 TransferRequest& request) {
    if (!IsWebScheme(url.schemeKind)) {
        return false;
    }
    request = requestFor(run, url, kind);
    request.maxBytes = uint64_t{run.settings->max_output_size} * 1024;
    // Header lines that are too long are left to fetchWithRetry, which can send the request
    // without them. What the cache can answer needs no transfer. The request has been filled in
    // even when this returns false.
    return request.headerLines.size() <= kMaxRequestHeaderBytes && !request.answerable;
}

bool TrovelNetwork::AnswersWithoutAsking(RetrievalRun& run, const UrlEntry& url, CacheKind kind) {
    // Builds the whole request just to read the flag that the cache sets in it; nothing is sent.
    return run.cache && requestFor(run, url, kind).answerable;
}

}  // namespace gtrx
