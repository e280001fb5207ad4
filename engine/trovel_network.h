// A run's network: fetching through the bound network library.
#pragma once

#include <chrono>

#include "engine/front_end.h"
#include "engine/net_library.h"
#include "engine/net_sessions.h"
#include "engine/run_network.h"
#include "engine/transfer.h"

namespace gtrx {

// Fetches documents, robots files and images on the library's sessions, one
// per server (NetSessions), shared with the transfers made ahead: through the run's HTTP proxy for
// http URLs when one is set, anonymously for FTP (the email setting as password), with one retry
// when the host did not answer, each transfer bounded by the transfer_timeout setting and a
// compressed document by the run's largest output. The library follows no redirection: the run
// checks each one as it would a link. The status window is the sessions' progress window, and while
// the blocking hook is installed their waits dispatch its messages, so that the front-end can
// cancel or skip a transfer. Transfers made ahead of the walk run on sessions of their own
// (SessionChannel), given up when nothing came for idleLimit (zero: never); a result of theirs is
// taken as if the request were made then: its progress told to the status window as the library
// would have told it, and while one is still in progress the status window's messages are pumped,
// so that Cancel and Skip Current end it. The entry points and the front-end must outlive the
// object; one object is in use at a time.
class TrovelNetwork : public RunNetwork {
  public:
    // Becomes the front-end's way to abort a transfer, for its life.
    TrovelNetwork(const NetLibraryEntryPoints& library, FrontEnd& frontEnd,
                  std::chrono::seconds idleLimit = {});
    ~TrovelNetwork() override;
    TrovelNetwork(const TrovelNetwork&) = delete;
    TrovelNetwork& operator=(const TrovelNetwork&) = delete;

    // Beyond the library's own result, a fetch fails when it delivered no
    // file, when a file URL names no regular file, when an HTTP server
    // answered with an error status as the library tells it (the reply is
    // deleted and its status line logged and shown), and when a URL that is not a file URL ended up
    // naming a local file (a redirection to "file:"; the file is left alone).
    bool FetchDocument(RetrievalRun& run, FetchRecord& record, UrlEntry& entry) override;
    void HostNotResponding(RetrievalRun& run, CHost& host) override;
    std::chrono::steady_clock::time_point Now() override;
    void Wait(std::chrono::milliseconds duration) override;
    HttpReply LastHttpReply() const override { return lastReply_; }
    void InstallBlockingHook() override;
    void RemoveBlockingHook() override;
    // A fetch that failed is Unreachable when the host did not answer or the
    // HTTP status was 500 to 599, else Missing.
    RobotsFetch FetchRobots(RetrievalRun& run, FetchRecord& record, UrlEntry& robots) override;
    void ParseRobots(RetrievalRun& run, FetchRecord& record, CHost& host) override;
    RobotsState CheckRobots(const CHost& host, const UrlEntry& entry) override;
    std::unique_ptr<TransferChannel> OpenTransferChannel() override;
    // http and https, as FetchDocument makes them, unless their header lines
    // are longer than the library takes (the walk sends such a request
    // without them, and says so) or the run's cache answers them.
    bool RequestAhead(RetrievalRun& run, const UrlEntry& url, CacheKind kind,
                      TransferRequest& request) override;
    bool AnswersWithoutAsking(RetrievalRun& run, const UrlEntry& url, CacheKind kind) override;

  private:
    // FetchDocument (kind Document), or FetchRobots: only a document's HTTP
    // error has its status line logged, and a document's freshness is told
    // to the run's cache.
    bool fetch(RetrievalRun& run, FetchRecord& record, const UrlEntry& entry, CacheKind kind);
    // The answer of the run's cache or the library's attempts, the retry
    // included, each answer passed through the run's cache; the result.
    // Keeps the HTTP answer to the last attempt.
    bool fetchWithRetry(RetrievalRun& run, FetchRecord& record, const UrlEntry& entry,
                        CacheKind kind);
    // Takes result's record, reply and what the cache made of it; whether
    // it delivered.
    bool take(TransferResult result, FetchRecord& record);
    // The result of the fetch once checked and corrected.
    bool correctResult(RetrievalRun& run, FetchRecord& record, const UrlEntry& entry, bool fetched,
                       bool reportHttpStatus);

    // The request for entry: the header lines of the settings and the
    // cookies of the run's cookie jar that belong to it, the run's proxy,
    // its bounds; redirections returned.
    // Prepared by the run's cache for kind.
    TransferRequest requestFor(RetrievalRun& run, const UrlEntry& entry, CacheKind kind) const;
    // The result of the request for entry that run.ahead made; whether it
    // delivered.
    bool takeAhead(RetrievalRun& run, FetchRecord& record, const UrlEntry& entry);
    // Logs and shows the retry, then sleeps a second.
    void retryAfterASecond(RetrievalRun& run);
    // A header field of the last response on session; empty when it had none.
    std::string HttpField(TrovelSession* session, const char* name) const;

    // The sessions' blocking hook: dispatches one message of the status
    // window; ends the transfer when Cancel or Skip Current came first.
    static int BlockingHook(void* network);

    const NetLibraryEntryPoints& library_;
    FrontEnd& frontEnd_;
    const std::chrono::seconds idleLimit_;
    NetSessions sessions_;  // the walk's and those of the transfers made ahead
    bool hookInstalled_ = false;
    TrovelSession* transferring_ = nullptr;  // the session of the fetch in progress
    HttpReply lastReply_;
    // Of the last answer: what the run's cache made of it.
    Freshness freshness_ = Freshness::NotCompared;
    bool cachedCopyLost_ = false;
};

}  // namespace gtrx
