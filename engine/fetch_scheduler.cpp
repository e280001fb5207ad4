/*
 * Fetches documents on worker threads, one per channel, before the walk comes to them, and hands
 * over the results. Offers become jobs in a queue per server; a worker picks the one earliest in
 * the list whose server may be contacted now, reads its robots file first if need be, transfers
 * without the lock and records the end in finish. The walk calls madeAhead for a URL and, when
 * that returns true, take; otherwise it makes the request itself between beginOwnRequest and
 * endOwnRequest, so both sides share the limits per server. lock_ guards the shared tables,
 * workToDo_ wakes workers and walkNews_ wakes the walk.
 */
#include "engine/fetch_scheduler.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <utility>

#include "engine/polite_fetch.h"
#include "engine/robots.h"
#include "foundation/field_text.h"

namespace gtrx {
namespace {

using Clock = std::chrono::steady_clock;

// How often a walk waiting for a transfer made ahead looks at its front-end.
constexpr std::chrono::milliseconds kWalkWaitSlice{10};

// A file that cannot be opened yields an empty string, since gcount is then 0.
std::string ReadStart(const std::string& path, size_t limit) {
    std::ifstream file(path, std::ios::binary);
    std::string bytes(limit, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(limit));
    bytes.resize(static_cast<size_t>(file.gcount()));
    return bytes;
}

// A document delivered whole whose type says, or does not deny, that it is
// HTML.
bool IsHtml(const TransferResult& result) {
    std::string_view type = FieldText(result.record.contentType);
    int status = result.reply.status;
    return result.delivered && status >= 200 && status < 300 &&
           result.record.resultFile[0] != '\0' &&
           (type.empty() || type.find("html") != std::string_view::npos);
}

// A result whose callerFlag is not 0 keeps its file.
void DeleteResultFile(const TransferResult& result) {
    std::string_view file = FieldText(result.record.resultFile);
    if (!file.empty() && result.record.callerFlag == 0) {
        ::unlink(std::string(file).c_str());
    }
}

}  // namespace

// jobs_ owns each job under its URL, while the servers' queues and heldByPlace_ hold plain
// pointers that must go when the job does. A job counts in held_ from the start of its transfer
// until it is taken or dropped. A robots file's job is run at once and is not put in a queue.
struct FetchScheduler::Job {
    enum class State { Queued, Running, Done };

    State state = State::Queued;
    bool robotsFile = false;
    uint32_t place = 0;     // of a document
    std::string server;     // its politeness name
    std::string robotsUrl;  // of a document whose robots file is to be read first
    UrlEntry entry;         // of a document
    TransferRequest request;
    size_t channel = 0;     // while it runs
    bool unwanted = false;  // thrown away once it ends
    bool taken = false;     // the walk waits for it
    bool abortAsked = false;
    TransferResult result;
};

struct FetchScheduler::Server {
    std::deque<Job*> queue;  // documents not fetched yet, in list order
    uint32_t inProgress = 0;
    bool troubled = false;  // a transfer failed: nothing ahead until the walk's own succeeds
    // Set by forgetServer; later offers for the server are then refused.
    bool forgotten = false;
    bool wanted = false;  // by the walk, for a request of its own
};

// One robots file, shared by the documents that name its URL. Unknown lets a worker fetch it,
// Fetching and ByWalk make those documents wait, Read lets the rules decide, and Unusable drops
// them from the queue, which leaves them to the walk. robotsKnown leads from any other state to
// Read.
struct FetchScheduler::Robots {
    enum class State { Unknown, Fetching, ByWalk, Read, Unusable };

    State state = State::Unknown;
    TransferRequest request;
    std::string server;
    std::unique_ptr<CHost> rules;  // once Read
};

FetchScheduler::FetchScheduler(std::vector<std::unique_ptr<TransferChannel>> channels,
                               PolitenessClock& clock, Limits limits,
                               RunOutput::InlineImageScan imageScan)
    : clock_(clock),
      limits_(limits),
      imageScan_(std::move(imageScan)),
      channels_(std::move(channels)) {
    for (size_t i = 0; i < channels_.size(); ++i) {
        workers_.emplace_back([this, i] { work(i); });
    }
}

// The workers must have ended before jobs_ is read here without the lock. Results that were not
// taken still have files on disk, which are deleted now.
FetchScheduler::~FetchScheduler() {
    stop();
    for (std::thread& worker : workers_) {
        worker.join();
    }
    for (auto& [url, job] : jobs_) {
        if (job->state == Job::State::Done) {
            DeleteResultFile(job->result);
        }
    }
}

void FetchScheduler::offer(AheadOffer offer) {
    // The place is read before the offer is moved away. Images skip this step, because they carry
    // the place of their document and must not move nextOffer_.
    nextOffer_ = offer.place + 1;
    offerImage(std::move(offer));
}

void FetchScheduler::offerImage(AheadOffer offer) {
    std::lock_guard<std::mutex> hold(lock_);
    Server& server = servers_[offer.server];
    // A URL that already has a job is not queued twice, whether as a document or as an image.
    if (stopping_ || server.forgotten || jobs_.count(offer.entry.urlText) != 0) {
        return;
    }
    auto job = std::make_unique<Job>();
    job->place = offer.place;
    job->server = offer.server;
    job->entry = std::move(offer.entry);
    job->request = std::move(offer.request);
    if (!offer.robots.url.empty()) {
        job->robotsUrl = offer.robots.url;
        Robots& robots = robots_[offer.robots.url];
        // The first document to name a robots file supplies its request; later offers of the same
        // file add nothing.
        if (robots.request.url.empty()) {
            robots.request = std::move(offer.robots);
            robots.server = job->server;
        }
    }
    enqueue(std::move(job));
    workToDo_.notify_one();
}

// Keeps the queue sorted by place, with equal places in the order of their offers. A new job of
// place 5 goes into 3, 5, 5, 8 just before the 8, so images come after their document. The caller
// holds lock_.
void FetchScheduler::enqueue(std::unique_ptr<Job> job) {
    std::deque<Job*>& queue = servers_[job->server].queue;
    auto after =
        std::upper_bound(queue.begin(), queue.end(), job->place,
                         [](uint32_t place, const Job* queued) { return place < queued->place; });
    queue.insert(after, job.get());
    // The key is copied before ownership of the job moves into the map.
    std::string url = job->entry.urlText;
    jobs_.emplace(std::move(url), std::move(job));
}

std::vector<FetchScheduler::FoundImages> FetchScheduler::foundImages() {
    std::lock_guard<std::mutex> hold(lock_);
    return std::exchange(foundImages_, {});
}

// Drops what the walk has passed: at place 7, jobs of places 5 and 6 go and those of 7 stay.
// Queued jobs are erased at once and finished ones lose their files as well, but a running job is
// still in use by its worker.
void FetchScheduler::advance(uint32_t place) {
    walkPlace_ = place;
    nextOffer_ = std::max(nextOffer_, place);
    std::lock_guard<std::mutex> hold(lock_);
    head_ = place;
    for (auto& [name, server] : servers_) {
        while (!server.queue.empty() && server.queue.front()->place < head_) {
            jobs_.erase(server.queue.front()->entry.urlText);
            server.queue.pop_front();
        }
    }
    bool room = false;
    while (!heldByPlace_.empty() && heldByPlace_.begin()->first < head_) {
        Job* job = heldByPlace_.begin()->second;
        heldByPlace_.erase(heldByPlace_.begin());
        if (job->state == Job::State::Running) {
            // Only marked: finish deletes its file, erases it and lowers held_ when the transfer
            // ends.
            job->unwanted = true;
            continue;
        }
        DeleteResultFile(job->result);
        jobs_.erase(job->entry.urlText);
        --held_;
        room = true;
    }
    // Queued documents dropped make no room for a worker.
    if (room) {
        workToDo_.notify_all();
    }
}

// Gives a server up. Its queued jobs go first, so that the second loop meets only running and
// finished ones, both of which count in held_. Running transfers are aborted and left for finish
// to clear away.
void FetchScheduler::forgetServer(const std::string& name) {
    std::lock_guard<std::mutex> hold(lock_);
    Server& server = servers_[name];
    server.forgotten = true;
    for (Job* job : server.queue) {
        jobs_.erase(job->entry.urlText);
    }
    server.queue.clear();
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        Job& job = *it->second;
        if (job.server != name) {
            ++it;
        } else if (job.state == Job::State::Running) {
            job.unwanted = true;
            channels_[job.channel]->abort();
            ++it;
        } else {
            DeleteResultFile(job.result);
            heldByPlace_.erase({job.place, &job});
            it = jobs_.erase(it);
            --held_;
        }
    }
}

// Tells the walk whether to call take for url. A running or finished job gives true; a job still
// queued is withdrawn and gives false, so that the walk's own request does not happen twice.
bool FetchScheduler::madeAhead(const std::string& url) {
    std::lock_guard<std::mutex> hold(lock_);
    if (auto robots = robots_.find(url);
        robots != robots_.end() && robots->second.state == Robots::State::Unknown) {
        robots->second.state = Robots::State::ByWalk;  // no second request for it here
    }
    auto found = jobs_.find(url);
    if (found == jobs_.end() || found->second->unwanted) {
        return false;
    }
    Job& job = *found->second;
    if (job.state != Job::State::Queued) {
        return true;
    }
    std::deque<Job*>& queue = servers_[job.server].queue;
    if (auto queued = std::find(queue.begin(), queue.end(), &job); queued != queue.end()) {
        queue.erase(queued);
    }
    jobs_.erase(found);
    return false;
}

// Waits for the job, passing on its progress messages, and gives its result and file to the
// caller. Both callbacks run without lock_, so that they may call back into the scheduler and the
// workers are not held up. An unknown url gives an empty result.
TransferResult FetchScheduler::take(const std::string& url, const std::function<bool()>& wait,
                                    const std::function<void(const ProgressMessage&)>& progress) {
    std::unique_lock<std::mutex> hold(lock_);
    auto found = jobs_.find(url);
    if (found == jobs_.end()) {
        return {};
    }
    Job& job = *found->second;
    // Keeps finish from erasing the job while this function still refers to it.
    job.taken = true;
    for (size_t told = 0;;) {
        while (told < job.result.progress.size()) {
            // Copied, because a worker may append and so move the vector's elements while the lock
            // is released.
            ProgressMessage message = job.result.progress[told++];
            hold.unlock();
            progress(message);
            hold.lock();
        }
        if (job.state == Job::State::Done) {
            break;
        }
        hold.unlock();
        bool goOn = wait();
        hold.lock();
        // The abort is asked once, and the loop goes on until the worker reports the end, since
        // the worker uses the job until then.
        if (!goOn && !job.abortAsked && job.state == Job::State::Running) {
            job.abortAsked = true;
            channels_[job.channel]->abort();
        }
        // The time limit makes wait run again even when no message or end arrives.
        walkNews_.wait_for(hold, kWalkWaitSlice);
    }
    TransferResult result = std::move(job.result);
    result.progress.clear();
    heldByPlace_.erase({job.place, &job});
    jobs_.erase(url);
    --held_;
    workToDo_.notify_all();  // room for one more
    return result;
}

// While wanted is set, pick passes this server over; otherwise workers could keep taking the free
// connection before the walk gets it.
void FetchScheduler::wantServer(const std::string& name, bool wanted) {
    std::lock_guard<std::mutex> hold(lock_);
    servers_[name].wanted = wanted;
    if (!wanted) {
        workToDo_.notify_all();
    }
}

// Does not wait: false means that the server is at its limit or must rest, and the walk has to try
// again. After true the request is counted as in progress, and endOwnRequest must follow.
bool FetchScheduler::beginOwnRequest(const std::string& name) {
    std::lock_guard<std::mutex> hold(lock_);
    Server& server = servers_[name];
    if (server.inProgress >= limitOf(name) || clock_.earliestStart(name) > Clock::now()) {
        return false;
    }
    server.wanted = false;
    ++server.inProgress;
    ++ownRequests_;
    return true;
}

void FetchScheduler::endOwnRequest(const std::string& name, bool succeeded) {
    std::lock_guard<std::mutex> hold(lock_);
    Server& server = servers_[name];
    --server.inProgress;
    --ownRequests_;
    // A success lets workers use the server again; a failure here leaves the flag as it was.
    if (succeeded) {
        server.troubled = false;
    }
    workToDo_.notify_all();
}

void FetchScheduler::waitForAnEnd(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> hold(lock_);
    walkNews_.wait_for(hold, timeout);
}

// Gives the workers the walk's knowledge of a robots file and releases the documents that wait for
// it. The rules are copied into a CHost of the scheduler's own, so that pickFrom does not read the
// walk's object from another thread. A file already Read is kept.
void FetchScheduler::robotsKnown(const std::string& url, const CHost& host) {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = robots_.find(url);
    if (found == robots_.end() || found->second.state == Robots::State::Read) {
        return;
    }
    Robots& robots = found->second;
    robots.rules = std::make_unique<CHost>(host.name, SchemeHttp);
    robots.rules->robotsState = host.robotsState;
    robots.rules->robots = host.robots;
    robots.state = Robots::State::Read;
    workToDo_.notify_all();
}

uint32_t FetchScheduler::transfersInProgress() const {
    std::lock_guard<std::mutex> hold(lock_);
    return running_ + ownRequests_;
}

// Ends fetching for good, as stopping_ is not reset. Running transfers are aborted, and their
// workers clear up in finish before they leave.
void FetchScheduler::stop() {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
    for (auto& [url, job] : jobs_) {
        if (job->state == Job::State::Running) {
            channels_[job->channel]->abort();
        }
    }
    workToDo_.notify_all();
    walkNews_.notify_all();
}

void FetchScheduler::work(size_t channel) {
    std::unique_lock<std::mutex> hold(lock_);
    while (!stopping_) {
        // pick lowers this to the earliest time at which a resting server may be used; if it stays
        // at max, only a notification can bring work.
        Clock::time_point wake = Clock::time_point::max();
        Job* job = pick(Clock::now(), wake);
        if (!job) {
            if (wake == Clock::time_point::max()) {
                workToDo_.wait(hold);
            } else {
                workToDo_.wait_until(hold, wake);
            }
            continue;
        }
        job->state = Job::State::Running;
        ++held_;
        // A robots file is not entered by place, so advance does not drop it when its document is
        // passed.
        if (!job->robotsFile) {
            heldByPlace_.insert({job->place, job});
        }
        job->channel = channel;
        ++servers_[job->server].inProgress;
        ++running_;
        // A copy, so the transfer reads nothing from the job without the lock. The job itself
        // stays in place, because the functions that drop jobs only mark running ones.
        TransferRequest request = job->request;
        hold.unlock();
        TransferResult result;
        // The message callback takes lock_ itself, so the transfer must not run under it.
        channels_[channel]->transfer(request, result, [this, job](ProgressMessage message) {
            std::lock_guard<std::mutex> told(lock_);
            job->result.progress.push_back(std::move(message));
            walkNews_.notify_all();
        });
        std::unique_ptr<CHost> rules;
        std::vector<std::string> images;
        // Reading and scanning files happens before the lock is taken again, so the walk and other
        // workers can go on meanwhile.
        if (job->robotsFile) {
            rules = readRobots(result);
        } else if (imageScan_ && IsHtml(result)) {
            images =
                imageScan_(std::string(FieldText(result.record.resultFile)), job->entry.urlText);
        }
        hold.lock();
        finish(*job, std::move(result), std::move(rules), std::move(images));
    }
}

// Chooses the next transfer under lock_, or returns null. Among the servers that may be used now,
// the job with the lowest place wins: heads at places 12 and 9 give 9, because the walk needs that
// one sooner. When servers have to rest, wake receives the earliest of their start times.
FetchScheduler::Job* FetchScheduler::pick(Clock::time_point now, Clock::time_point& wake) {
    // Running transfers count as well as finished ones. StartFetchingAhead sets 16 per transfer,
    // so a parallel setting of 4 stops new work at 64.
    if (stopping_ || held_ >= limits_.heldLimit) {
        return nullptr;
    }
    Job* best = nullptr;
    for (auto& [name, server] : servers_) {
        if (server.queue.empty() || server.troubled || server.wanted ||
            server.inProgress >= limitOf(name)) {
            continue;
        }
        Clock::time_point start = clock_.earliestStart(name);
        if (start > now) {
            wake = std::min(wake, start);
            continue;
        }
        // May drop refused jobs from this queue but leaves servers_ itself alone, so the loop's
        // iterator stays valid.
        Job* next = pickFrom(server);
        if (next && (!best || next->place < best->place)) {
            best = next;
        }
    }
    if (!best) {
        return nullptr;
    }
    // The document stays queued while its robots file is fetched, and a later pick finds it again.
    if (Robots* robots = robotsToRead(*best)) {
        return robotsJob(best->robotsUrl, *robots, best->place);
    }
    std::deque<Job*>& queue = servers_[best->server].queue;
    queue.erase(std::find(queue.begin(), queue.end(), best));
    return best;
}

// The server's first document that may be fetched now or whose robots file
// is to be read first; drops the documents the file refuses.
FetchScheduler::Job* FetchScheduler::pickFrom(Server& server) {
    while (!server.queue.empty()) {
        Job* job = server.queue.front();
        if (job->robotsUrl.empty()) {
            return job;
        }
        Robots& robots = robots_[job->robotsUrl];
        switch (robots.state) {
            // The whole queue waits, even if a later job needs no robots file. finish or
            // robotsKnown changes the state and wakes the workers.
            case Robots::State::Fetching:
            case Robots::State::ByWalk:
                return nullptr;
            case Robots::State::Unknown:
                return job;
            case Robots::State::Read:
                if (CheckRobots(*robots.rules, job->entry) == RobotsNone) {
                    return job;
                }
                break;
            // Without usable rules nothing is fetched ahead, so the document goes the same way as
            // a refused one.
            case Robots::State::Unusable:
                break;
        }
        jobs_.erase(job->entry.urlText);
        server.queue.pop_front();
    }
    return nullptr;
}

FetchScheduler::Robots* FetchScheduler::robotsToRead(const Job& document) {
    if (document.robotsUrl.empty()) {
        return nullptr;
    }
    Robots& robots = robots_[document.robotsUrl];
    return robots.state == Robots::State::Unknown ? &robots : nullptr;
}

FetchScheduler::Job* FetchScheduler::robotsJob(const std::string& url, Robots& robots,
                                               uint32_t place) {
    robots.state = Robots::State::Fetching;
    if (jobs_.count(url) != 0) {
        // Listed as a document as well: the walk reads it itself.
        robots.state = Robots::State::Unusable;
        return nullptr;
    }
    auto job = std::make_unique<Job>();
    job->robotsFile = true;
    // Takes the place of the document that needs the file.
    job->place = place;
    job->server = robots.server;
    job->request = robots.request;
    Job* made = job.get();
    jobs_.emplace(url, std::move(job));
    return made;
}

// A robots file that the server has (2xx) is read; one it lacks (4xx)
// restricts nothing; anything else leaves the host to the walk.
std::unique_ptr<CHost> FetchScheduler::readRobots(const TransferResult& result) {
    int status = result.reply.status;
    if (!result.delivered || status < 200 || (status >= 300 && status < 400) || status >= 500) {
        return nullptr;
    }
    auto rules = std::make_unique<CHost>(std::string(), SchemeHttp);
    // Holds for a status such as 404; for a 2xx status the parsed text is applied on top.
    rules->robotsState = RobotsNone;
    if (status < 300) {
        ParseRobotsText(
            ReadStart(std::string(FieldText(result.record.resultFile)), kMaxRobotsFileBytes),
            *rules);
    }
    return rules;
}

// Records the end of a transfer; the caller holds lock_. Server counts and the clock are brought
// up to date first, then a robots file's outcome is stored, and last an unwanted job is erased,
// after which job must not be used.
void FetchScheduler::finish(Job& job, TransferResult result, std::unique_ptr<CHost> rules,
                            std::vector<std::string> images) {
    if (!images.empty()) {
        foundImages_.push_back({job.place, std::move(images)});
    }
    // The messages were gathered in the job's own result during the transfer, so they are carried
    // over before the worker's result replaces it.
    std::vector<ProgressMessage> progress = std::move(job.result.progress);
    job.result = std::move(result);
    job.result.progress = std::move(progress);
    job.state = Job::State::Done;
    --running_;
    Server& server = servers_[job.server];
    --server.inProgress;
    clock_.noteRequestEnd(job.server, job.result.end);
    if (std::optional<std::chrono::seconds> pause = HonouredRetryAfter(job.result.reply)) {
        // Counted from the end of the transfer: a pause of 30 seconds keeps the server idle until
        // 30 seconds after that.
        clock_.noteRetryAfter(job.server, job.result.end + *pause);
    }
    if (!job.result.delivered) {
        // Workers then leave the server alone until a request by the walk succeeds.
        server.troubled = true;
    }
    if (job.robotsFile) {
        Robots& robots = robots_[job.request.url];
        if (rules) {
            clock_.setCrawlDelay(job.server, std::chrono::milliseconds(rules->robots.crawlDelayMs));
            robots.rules = std::move(rules);
            robots.state = Robots::State::Read;
        } else if (robots.state != Robots::State::Read) {
            robots.state = Robots::State::Unusable;
        }
    }
    // A job that take is waiting for is kept even then, because take still refers to it and erases
    // it itself.
    if ((job.unwanted || stopping_) && !job.taken) {
        DeleteResultFile(job.result);
        heldByPlace_.erase({job.place, &job});
        // A robots file is listed under its request's URL, as its entry is left empty.
        jobs_.erase(job.robotsFile ? job.request.url : job.entry.urlText);
        --held_;
    }
    workToDo_.notify_all();
    walkNews_.notify_all();
}

// A server with a pause between requests gets one connection, since parallel transfers would
// defeat the pause.
uint32_t FetchScheduler::limitOf(const std::string& server) const {
    return clock_.pauseOf(server) > PolitenessClock::Duration(0) ? 1 : limits_.connectionsPerServer;
}

}  // namespace gtrx
