// Fetching a run's list ahead of its walk, several servers at once, each on
// its own politeness clock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/host.h"
#include "engine/politeness_clock.h"
#include "engine/run_output.h"
#include "engine/transfer.h"
#include "engine/url_entry.h"

namespace gtrx {

// A document of the list that the run will fetch when its walk reaches it,
// offered to be fetched before.
struct AheadOffer {
    uint32_t place = 0;  // in the list, from 0
    UrlEntry entry;      // its URL (robots rules are checked against it)
    std::string server;  // the politeness clock's name of its server
    TransferRequest request;
    // Its host's robots file when the run has not read it yet: fetched (once
    // per file) and read here first, and the document fetched only when the
    // file allows it. Empty url: the run has read the file, which allows it.
    TransferRequest robots;
};

// Fetches the documents offered while the run's walk is busy elsewhere, on
// worker threads of its own (one channel each, so one transfer each), and
// keeps what they fetched as files until the walk takes them. The walk, on
// the thread of the user interface, stays the one that converts, logs and
// talks to the front-end; workers only transfer, and tell nothing to
// anyone until the walk takes their result (TakenTransfer).
//
// Politeness, for the requests made here and the walk's own alike (the
// walk announces its own with beginOwnRequest and endOwnRequest):
//   - a request to a server starts no sooner than its clock allows
//     (PolitenessClock: the pause after the end of the server's last
//     request, Crawl-delay, Retry-After), and its end is noted there when it
//     ends;
//   - a server has one request in progress at a time, or up to
//     connectionsPerServer while its pause is 0;
//   - a document of a host whose robots file the run has not read waits
//     for that file, which is fetched here under the same rules, and is
//     fetched only when the file allows it;
//   - a 429 or 503 answer with a Retry-After of at most kLongestRetryAfter
//     holds the server back that long at once.
// After a failed transfer (no answer, a broken one) nothing more of that
// server is fetched ahead until one of the walk's own requests to it
// succeeds: the walk handles a server in trouble as it always did.
//
// Bounds: at most workers transfers at once here (and the walk's own), and
// at most heldLimit results waiting, a file each, whose size the run's
// transfer limit bounds; offers come only from the next lookahead places of
// the list. The offer taken first among those whose server may be asked is
// the one earliest in the list.
//
// Every member is called on the walk's thread; the workers share the
// scheduler's state with it under one lock, the clock under its own.
class FetchScheduler {
  public:
    struct Limits {
        size_t heldLimit = 64;
        uint32_t connectionsPerServer = 1;
    };

    // The inline images of a document fetched here, which its conversion
    // will ask for (RunOutput::inlineImageScan).
    struct FoundImages {
        uint32_t place = 0;  // the document's
        std::vector<std::string> urls;
    };

    // Starts one worker per channel. clock must outlive the scheduler. With
    // imageScan, each HTML document fetched here is read for its inline
    // images (foundImages).
    FetchScheduler(std::vector<std::unique_ptr<TransferChannel>> channels, PolitenessClock& clock,
                   Limits limits, RunOutput::InlineImageScan imageScan = {});
    // Aborts the transfers in progress, waits for the workers and deletes
    // every file not taken.
    ~FetchScheduler();
    FetchScheduler(const FetchScheduler&) = delete;
    FetchScheduler& operator=(const FetchScheduler&) = delete;

    // Offers list place offer.place, which must come after every place
    // offered before. A URL offered already, or of a server given up, is
    // not taken.
    void offer(AheadOffer offer);
    // An inline image of the document at list place offer.place, to be
    // fetched before its conversion asks for it; thrown away with the
    // document's place.
    void offerImage(AheadOffer offer);
    // The inline images of the documents fetched since the last call.
    std::vector<FoundImages> foundImages();

    // The walk passes over place: it is not to be fetched ahead.
    void pass(uint32_t place) { nextOffer_ = place + 1; }
    // The first place not offered or passed over yet, and the walk's place.
    uint32_t nextOffer() const { return nextOffer_; }
    uint32_t walkPlace() const { return walkPlace_; }

    // The walk has come to list place: what was fetched for earlier places
    // and not taken is thrown away, and those not fetched yet will not be.
    void advance(uint32_t place);

    // The run gave server up: nothing more of it is fetched here, and what
    // was is thrown away.
    void forgetServer(const std::string& server);

    // Whether a request for url was made here (or is in progress): the walk
    // then takes its result (take) instead of making the request. When url
    // was offered but not fetched yet, it is withdrawn: the walk makes the
    // request itself.
    bool madeAhead(const std::string& url);

    // The result of the request for url that madeAhead said was made here,
    // once it has ended, its file the caller's from then on (a failed
    // result, without a file, when there is none). Each progress message is
    // handed to progress as soon as it is told; while the request runs,
    // wait is called between (it may pump messages, and returns false to
    // give the request up: it is aborted, and its result taken all the
    // same).
    TransferResult take(const std::string& url, const std::function<bool()>& wait,
                        const std::function<void(const ProgressMessage&)>& progress);

    // The walk waits to send a request of its own to server (wanted), or
    // no longer does: while it waits, nothing more of server is fetched
    // ahead, so that its turn comes first.
    void wantServer(const std::string& server, bool wanted);
    // Whether the walk's own request to server may start now (the clock
    // allows it and the server has a connection free); then it counts as in
    // progress until endOwnRequest, which the walk calls once it has noted
    // the request's end on the clock, and the walk no longer waits for the
    // server. A request that succeeded lets the server be fetched ahead
    // again after a failure.
    bool beginOwnRequest(const std::string& server);
    void endOwnRequest(const std::string& server, bool succeeded);
    // Waits up to timeout for a request to end anywhere.
    void waitForAnEnd(std::chrono::milliseconds timeout);

    // The robots file at url as the run read it: documents of its host
    // waiting for it are fetched or dropped as it says.
    void robotsKnown(const std::string& url, const CHost& host);

    // Transfers in progress, the walk's own included.
    uint32_t transfersInProgress() const;

    // Gives every request up (Cancel): those in progress are aborted, and
    // nothing more is fetched.
    void stop();

  private:
    struct Job;
    struct Server;
    struct Robots;

    void work(size_t channel);
    // The job a free worker takes now, or null; lowers wake to when a
    // server's clock lets the next one go.
    Job* pick(std::chrono::steady_clock::time_point now,
              std::chrono::steady_clock::time_point& wake);
    Job* pickFrom(Server& server);
    // The robots file to read before document, when it is not read yet.
    Robots* robotsToRead(const Job& document);
    Job* robotsJob(const std::string& url, Robots& robots, uint32_t place);
    // The rules of the robots file that result fetched, or null when it
    // tells nothing to rely on.
    static std::unique_ptr<CHost> readRobots(const TransferResult& result);
    void finish(Job& job, TransferResult result, std::unique_ptr<CHost> rules,
                std::vector<std::string> images);
    // Queues job in place order.
    void enqueue(std::unique_ptr<Job> job);
    // Requests to server at once.
    uint32_t limitOf(const std::string& server) const;

    PolitenessClock& clock_;
    const Limits limits_;
    const RunOutput::InlineImageScan imageScan_;
    std::vector<std::unique_ptr<TransferChannel>> channels_;
    std::vector<std::thread> workers_;

    mutable std::mutex lock_;
    std::condition_variable workToDo_;  // something new to fetch, or a server free
    std::condition_variable walkNews_;  // a transfer told something or ended
    bool stopping_ = false;
    uint32_t head_ = 0;  // the walk's list place
    uint32_t running_ = 0;
    size_t held_ = 0;  // jobs running or done, not taken yet
    // The documents among them (robots files aside) by list place, for
    // advance(); one is left out once marked unwanted.
    std::set<std::pair<uint32_t, Job*>> heldByPlace_;
    // The walk's own copies, which only it reads and writes.
    uint32_t walkPlace_ = 0;
    uint32_t nextOffer_ = 0;
    uint32_t ownRequests_ = 0;
    std::map<std::string, Server> servers_;
    std::map<std::string, Robots> robots_;  // by robots file URL
    std::vector<FoundImages> foundImages_;
    // Jobs under way or done, by URL; owned here until taken or thrown away.
    std::unordered_map<std::string, std::unique_ptr<Job>> jobs_;
};

}  // namespace gtrx
