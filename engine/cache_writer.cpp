/*
 * Passes cache writes from the threads that call add to one writer's thread, which hands them to
 * apply_ in batches. run moves a batch from the front of waiting_ into its own hands, applies it
 * with lock_ released and then raises applied_ to the batch's last number. awaitWritesOf and flush
 * choose a number, raise flushTo_ so that gathering confirmations are not held back, and sleep
 * until applied_ reaches it.
 */
#include "engine/cache_writer.h"

#include <algorithm>

namespace gtrx {
namespace {

// How long confirmations gather before they are applied together.
constexpr std::chrono::milliseconds kConfirmationMoment{50};

}  // namespace

CacheWriter::CacheWriter(std::function<void(std::vector<CacheWrite>&)> apply)
    : apply_(std::move(apply)), thread_([this] { run(); }) {}

CacheWriter::~CacheWriter() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        ending_ = true;
    }
    work_.notify_one();
    thread_.join();
}

void CacheWriter::add(CacheWrite write) {
    std::unique_lock<std::mutex> hold(lock_);
    // The two sorts have separate limits, so 64 waiting confirmations do not block a store.
    done_.wait(hold, [&] {
        return write.confirmation ? waiting_.size() - storesWaiting_ < kConfirmationsWaiting
                                  : storesWaiting_ < kStoresWaiting;
    });
    // The moment runs from the oldest waiting write; later ones must not prolong it.
    if (waiting_.empty()) {
        firstWaiting_ = std::chrono::steady_clock::now();
    }
    write.number = ++added_;
    storesWaiting_ += !write.confirmation;
    waiting_.push_back(std::move(write));
    // Confirmations wait for the moment (the writer knows when it ends) or
    // for as many as make a batch; a store does not wait.
    bool wake = !waiting_.back().confirmation || waiting_.size() == 1 ||
                waiting_.size() >= kConfirmationsWaiting;
    hold.unlock();
    if (wake) {
        work_.notify_one();
    }
}

uint64_t CacheWriter::lastWriteOf(CacheKind kind, const std::string& url) const {
    uint64_t last = 0;
    for (const CacheWrite& write : waiting_) {
        if (write.response.kind == kind && write.response.url == url) {
            last = write.number;
        }
    }
    // Numbers rise with each add, so a waiting write is later than those in hand, which matter
    // only when none waits. The batch's last number stands for all of them, because applied_ moves
    // by whole batches.
    for (const auto& [inKind, inUrl] : inHand_) {
        if (last == 0 && inKind == kind && inUrl == url) {
            last = inHandLast_;
        }
    }
    return last;
}

void CacheWriter::awaitWritesOf(CacheKind kind, const std::string& url) {
    std::unique_lock<std::mutex> hold(lock_);
    uint64_t last = lastWriteOf(kind, url);
    if (last == 0) {
        return;
    }
    flushTo_ = std::max(flushTo_, last);
    work_.notify_one();
    done_.wait(hold, [&] { return applied_ >= last; });
}

void CacheWriter::flush() {
    std::unique_lock<std::mutex> hold(lock_);
    uint64_t last = added_;
    flushTo_ = std::max(flushTo_, last);
    work_.notify_one();
    done_.wait(hold, [&] { return applied_ >= last; });
}

bool CacheWriter::batchReady() const {
    if (waiting_.empty()) {
        return false;
    }
    // A store anywhere in the queue makes the confirmations before it ready at once, since they
    // have to be applied first to keep the order.
    return !waiting_.front().confirmation || storesWaiting_ > 0 || ending_ ||
           flushTo_ >= waiting_.front().number || waiting_.size() >= kConfirmationsWaiting ||
           std::chrono::steady_clock::now() - firstWaiting_ >= kConfirmationMoment;
}

void CacheWriter::run() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        if (waiting_.empty()) {
            if (ending_) {
                return;
            }
            work_.wait(hold);
            continue;
        }
        if (!batchReady()) {
            work_.wait_until(hold, firstWaiting_ + kConfirmationMoment);
            continue;
        }
        std::vector<CacheWrite> batch;
        // Two confirmations, a store and a confirmation become batches of 2, 1 and 1.
        bool confirmations = waiting_.front().confirmation;
        do {
            storesWaiting_ -= !waiting_.front().confirmation;
            inHand_.emplace_back(waiting_.front().response.kind, waiting_.front().response.url);
            batch.push_back(std::move(waiting_.front()));
            waiting_.pop_front();
        } while (confirmations && !waiting_.empty() && waiting_.front().confirmation);
        inHandLast_ = batch.back().number;
        firstWaiting_ = std::chrono::steady_clock::now();  // of what is left
        // With the lock released, add can queue more during a slow apply_, while inHand_ still
        // tells awaitWritesOf what is being applied.
        hold.unlock();
        done_.notify_all();  // room for more
        apply_(batch);
        hold.lock();
        applied_ = inHandLast_;
        inHand_.clear();
        done_.notify_all();
    }
}

}  // namespace gtrx
