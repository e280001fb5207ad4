// A run's use of its destination's fetch cache (cache/fetch_cache.h): the one
// place where the fetch path meets it. Every request of the run, the walk's
// own and those made ahead of it on worker threads, passes here: prepared
// (the cache's part in it decided, validators added), perhaps answered from
// the cache without asking the server, and its answer received (kept, or a
// 304 turned back into the copy it confirmed).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cache/fetch_cache.h"
#include "engine/cache_writer.h"
#include "engine/retrieval_run.h"
#include "engine/transfer.h"

namespace gtrx {

// Which answers are kept and served:
// - kept: every answer that delivered a document, whatever its status,
//   except 429 and 5xx (a server in trouble says nothing about the
//   document) and a 304 (the copy it confirms is kept instead); nothing of a
//   request that carried a cookie or a header line of the settings, unless
//   the policy keeps private answers. Of a file URL only its size and time
//   are kept: its body is the user's own file, read anew by every run.
// - served without a request: in a resumed run, what the run fetched
//   before it was stopped; in an update, what was fetched less than maxAge
//   ago. Never a file URL's.
// - asked for with validators (If-None-Match, If-Modified-Since): in an
//   update, an http or https URL whose copy is a 2xx answer that came with
//   them. Other schemes are fetched again (Gopher has no validators; FTP
//   and file URLs are told apart by size and time, see below).
//
// Writes (what is kept, what is confirmed) go to the cache file from a
// writer thread (engine/cache_writer.h, which says what a kill loses of
// them); a lookup of a URL first waits for the writes of that URL.
//
// Thread safety: every member may be called from any thread; the cache file
// is used by one thread at a time, under the object's lock, so SQLite sees
// one connection used in turn. The walk's thread alone logs (tell,
// reportTrouble).
class RunCache {
  public:
    struct Policy {
        bool update = false;        // ask with validators, and compare what comes
        bool resumed = false;       // serve what this run fetched before
        int64_t maxAgeSeconds = 0;  // an update asks nothing of copies younger; 0: of none
        bool keepPrivate = false;   // keep answers to requests with cookies or header lines
    };

    // cache is open with a run going on (begun or resumed); byteLimit is its
    // limit, beyond which no body is read to be kept.
    RunCache(std::unique_ptr<FetchCache> cache, Policy policy, uint64_t byteLimit);
    ~RunCache();
    RunCache(const RunCache&) = delete;
    RunCache& operator=(const RunCache&) = delete;

    const Policy& policy() const { return policy_; }

    // Sets request's cache flags from its URL, kind and header lines (the
    // run's own, which decide whether it is private): whether its answer is
    // kept, whether the cache answers it without a request, and in an update
    // whether it asks with the copy's validators, which it adds to the
    // header lines.
    void prepare(TransferRequest& request);

    // For a request the cache answers (a prepared one): fills result from the cache, its record
    // naming a new temporary file with the copy's body (the caller's, as a library's result file
    // is), as the library filled it when the copy came; true when it did so.
    bool answer(const TransferRequest& request, TransferResult& result);

    // Takes the answer to request as it ended: keeps it as the policy says
    // and, in an update, sets its freshness. A 304 to a conditional request
    // becomes the cached copy it confirmed (delivered, its file replaced),
    // or, when that copy cannot be read back, a result that delivered
    // nothing and says cachedCopyLost.
    void received(const TransferRequest& request, TransferResult& result);

    // A channel that passes every answer of channel through received.
    std::unique_ptr<TransferChannel> wrap(std::unique_ptr<TransferChannel> channel);

    // The walk's thread, after a document's fetch: logs and counts the
    // freshness of the answer for url (nothing for NotCompared).
    void tell(RetrievalRun& run, const std::string& url, Freshness freshness);
    // Reports, once, a failure that ended the run's use of the cache file
    // (a full disk, say): what was kept before stays, nothing more is.
    void reportTrouble(RetrievalRun& run);

    // The end of the run's walk. walkedToTheEnd: the run is finished, which
    // a later resume must not go on with. listWhole (an update that went
    // through its whole list): the documents the run before had and this
    // one did not ask for are logged and counted as gone.
    void finish(RetrievalRun& run, bool walkedToTheEnd, bool listWhole);

    const UpdateCounts& counts() const { return counts_; }

  private:
    // Whether entry answers a request without one.
    bool servable(const CachedResponse& entry) const;
    // The entry of kind and url once its writes are made, remembered until
    // the next store of it (a confirmation is remembered as made); none when
    // there is none. (An update or a resume
    // reads every entry at the start, in one query instead of one each.)
    std::optional<CachedResponse> lookUp(CacheKind kind, const std::string& url);
    // The body of entry; none when it cannot be read back.
    std::optional<std::string> bodyOf(const CachedResponse& entry);
    // Fills result with entry's copy, body, as the answer to url, written
    // over the file reuse when there is one; false when it cannot be written
    // out (reuse is then gone).
    bool serve(const CachedResponse& entry, const std::string& body, const std::string& url,
               TransferResult& result, const std::string& reuse);
    // What comes of a 304 to request.
    void confirmed(const TransferRequest& request, TransferResult& result);
    // Keeps result's answer to request.
    void keep(const TransferRequest& request, TransferResult& result);
    // How the answer compares with the copy before it (none when there was
    // none).
    Freshness compare(const std::optional<CachedResponse>& before, const CachedResponse& now,
                      const std::string& body);
    // Hands write to the writer, forgetting what lookUp remembers of its URL.
    void write(CacheWrite write);
    // The writer's part: makes batch's writes in the cache file.
    void apply(std::vector<CacheWrite>& batch);
    // Gives up the cache file after status, a failure of it; under the lock.
    void giveUp(const CacheStatus& status);

    const Policy policy_;
    const uint64_t byteLimit_;
    std::mutex lock_;
    std::unique_ptr<FetchCache> cache_;  // null once given up
    std::atomic<bool> givenUp_ = false;
    CacheStatus trouble_;  // why it was given up
    bool troubleReported_ = false;
    // The documents an update asked for (or was to ask for), by URL.
    std::unordered_set<std::string> asked_;
    // What lookUp found, by kind and URL, until they are written.
    std::unordered_map<std::string, std::optional<CachedResponse>> found_;
    // Whether found_ began with every entry; then those not in it were
    // written since (the rest are not in the cache).
    bool foundAll_ = false;
    std::unordered_set<std::string> written_;
    // The walk's alone.
    UpdateCounts counts_;
    CacheWriter writer_;  // last: ends, its writes made, before the rest
};

}  // namespace gtrx
