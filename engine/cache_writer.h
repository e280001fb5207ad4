// The writes of a run's cache, made on a thread of their own, so that the
// fetches and the walk do not wait for compression and SQLite.
//
// Writes are applied in the order they were added. A store is applied alone
// (one transaction per document, as FetchCache makes it); confirmations that
// follow one another are applied together (the caller makes them one
// transaction), gathered for up to a moment.
//
// What a kill loses: the writes added and not yet applied. At most
// kStoresWaiting stores wait besides the one being applied (add blocks
// beyond), so a kill loses, of the documents the run received, at most
// those and the one in hand; and at most kConfirmationsWaiting
// confirmations, which cost a resumed run only a conditional request again
// (the server confirms the copy once more).
//
// Thread safety: every member may be called from any thread but the writer's
// own. apply runs on the writer's thread, never at the same time as itself.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cache/fetch_cache.h"

namespace gtrx {

struct CacheWrite {
    bool confirmation = false;  // else a store of response with body
    // Of a confirmation: kind, url, fetchedAt and verdict only.
    CachedResponse response;
    std::string body;
    uint64_t number = 0;  // the order it was added in, from 1 (set by add)
};

class CacheWriter {
  public:
    static constexpr size_t kStoresWaiting = 2;
    static constexpr size_t kConfirmationsWaiting = 64;

    // apply gets each batch in order: one store, or confirmations.
    explicit CacheWriter(std::function<void(std::vector<CacheWrite>&)> apply);
    // Applies every write added, then ends the thread.
    ~CacheWriter();
    CacheWriter(const CacheWriter&) = delete;
    CacheWriter& operator=(const CacheWriter&) = delete;

    // Queues write; waits while too many of its sort wait already.
    void add(CacheWrite write);
    // Returns once no write of kind and url waits or is being applied.
    void awaitWritesOf(CacheKind kind, const std::string& url);
    // Returns once every write added before is applied.
    void flush();

  private:
    void run();
    // The batch at the front of waiting_, once it is ready; under lock_.
    bool batchReady() const;
    // The highest number of a write of kind and url waiting or in hand; 0 for none.
    uint64_t lastWriteOf(CacheKind kind, const std::string& url) const;

    std::function<void(std::vector<CacheWrite>&)> apply_;
    std::mutex lock_;
    std::condition_variable work_;  // for the writer's thread
    std::condition_variable done_;  // for those that wait for it
    // When the first of the writes waiting now was added (or was left waiting).
    std::chrono::steady_clock::time_point firstWaiting_;
    std::deque<CacheWrite> waiting_;
    // The writes being applied, by kind and URL, and the number of the last.
    std::vector<std::pair<CacheKind, std::string>> inHand_;
    uint64_t inHandLast_ = 0;
    size_t storesWaiting_ = 0;
    uint64_t added_ = 0;
    uint64_t applied_ = 0;
    uint64_t flushTo_ = 0;  // a flush waits for the writes up to this one
    bool ending_ = false;
    std::thread thread_;  // last: starts once the rest is made
};

}  // namespace gtrx
