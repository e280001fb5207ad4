// Fetching and robots exclusion as a run's main loop sees them.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "cache/fetch_cache.h"
#include "engine/host.h"
#include "engine/url_entry.h"
#include "netlib/trovel32.h"

namespace gtrx {

struct RetrievalRun;
class TransferChannel;
struct TransferRequest;

// What a server answered over HTTP, as far as the run acts on it.
struct HttpReply {
    int32_t status = 0;
    std::string location;    // of a redirection, as the server wrote it
    std::string retryAfter;  // of a 429 or 503, as the server wrote it
    // The validators of the document, as the server wrote them; empty when none.
    std::string etag;
    std::string lastModified;

    // 301, 302, 303, 307 or 308: the document is elsewhere.
    bool redirects() const {
        return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    }
};

// What became of a robots file's fetch.
enum class RobotsFetch {
    Fetched,      // the record names the file
    Missing,      // the server has none (a 4xx answer, or no file): no restriction
    Unreachable,  // a server error (5xx), or the host did not answer
};

// How a run reaches servers. The real implementation goes through the
// network library; tests stand in for it. All of it runs on the one
// user-interface thread, one transfer at a time; transfers made ahead of the
// run's walk run on channels of their own (FetchScheduler), and FetchDocument
// and FetchRobots take their results in place of the request.
class RunNetwork {
  public:
    virtual ~RunNetwork() = default;

    // Fetches entry into record (zero-filled first) and returns true when a
    // result file was delivered. A redirection is not followed: the fetch
    // fails, and LastHttpReply tells where it points. Clears the front-end's SkipRequested and
    // HostFailureSeen at its start and its CurrentFetchUrl at its end; retries
    // once when the host did not answer. Sets record.callerFlag for file
    // URLs, whose result is the user's own file. Fails at once, fetching
    // nothing, once a Cancel was confirmed.
    virtual bool FetchDocument(RetrievalRun& run, FetchRecord& record, UrlEntry& entry) = 0;

    // After a failed fetch during which the host did not answer: counts the
    // failure on host and, in an attended run, asks whether to give it up
    // (host.failState becomes HostSkipped on Yes).
    virtual void HostNotResponding(RetrievalRun& run, CHost& host) = 0;

    // The clock the run's waits are measured on.
    virtual std::chrono::steady_clock::time_point Now() = 0;

    // Returns after duration, or at once when the status window is gone or
    // Cancel was confirmed.
    virtual void Wait(std::chrono::milliseconds duration) = 0;

    // The HTTP answer to the latest fetch (FetchDocument or FetchRobots):
    // status 0 when there was none.
    virtual HttpReply LastHttpReply() const = 0;

    // Installs and removes the blocking hook that keeps the status window
    // alive while the network library waits.
    virtual void InstallBlockingHook() = 0;
    virtual void RemoveBlockingHook() = 0;

    // Fetches the robots file robots (a URL of "/robots.txt") into record,
    // following no redirection (which is Missing; LastHttpReply tells where
    // it points). HostFailureSeen tells afterwards whether the host answered.
    virtual RobotsFetch FetchRobots(RetrievalRun& run, FetchRecord& record, UrlEntry& robots) = 0;

    // Sets host's robotsState and robots group from the file that
    // FetchRobots delivered, then deletes that file.
    virtual void ParseRobots(RetrievalRun& run, FetchRecord& record, CHost& host) = 0;

    // Fetching ahead: a channel for one worker thread, or null when this
    // network fetches nothing ahead.
    virtual std::unique_ptr<TransferChannel> OpenTransferChannel();
    // Fills request with the request that FetchDocument (kind Document) or
    // FetchRobots (kind Robots) makes for url, when a channel can make it in
    // their place; false when not.
    virtual bool RequestAhead(RetrievalRun& run, const UrlEntry& url, CacheKind kind,
                              TransferRequest& request);
    // Whether the fetch of url as kind is answered without a request to its
    // server (from the run's cache): it then waits for no politeness clock.
    virtual bool AnswersWithoutAsking(RetrievalRun& run, const UrlEntry& url, CacheKind kind);

    // Whether entry may be fetched from host: RobotsUnknown (0, allowed for
    // now), RobotsNone (1, allowed), RobotsRules (2, this URL is disallowed),
    // RobotsDenyAll (3, the whole host is) or RobotsUnreachable (4, the host
    // is left alone).
    virtual RobotsState CheckRobots(const CHost& host, const UrlEntry& entry) = 0;
};

}  // namespace gtrx
