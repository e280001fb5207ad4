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
    changed_.notify_all();
    thread_.join();
}

void CacheWriter::add(CacheWrite write) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] {
        return write.confirmation ? waiting_.size() - storesWaiting_ < kConfirmationsWaiting
                                  : storesWaiting_ < kStoresWaiting;
    });
    write.number = ++added_;
    storesWaiting_ += !write.confirmation;
    waiting_.push_back(std::move(write));
    hold.unlock();
    changed_.notify_all();
}

uint64_t CacheWriter::lastWriteOf(CacheKind kind, const std::string& url) const {
    uint64_t last = 0;
    for (const CacheWrite& write : waiting_) {
        if (write.response.kind == kind && write.response.url == url) {
            last = write.number;
        }
    }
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
    changed_.notify_all();
    changed_.wait(hold, [&] { return applied_ >= last; });
}

void CacheWriter::flush() {
    std::unique_lock<std::mutex> hold(lock_);
    uint64_t last = added_;
    flushTo_ = std::max(flushTo_, last);
    changed_.notify_all();
    changed_.wait(hold, [&] { return applied_ >= last; });
}

bool CacheWriter::batchReady(std::chrono::steady_clock::time_point firstWaiting) const {
    if (waiting_.empty()) {
        return false;
    }
    return !waiting_.front().confirmation || storesWaiting_ > 0 || ending_ ||
           flushTo_ >= waiting_.front().number || waiting_.size() >= kConfirmationsWaiting ||
           std::chrono::steady_clock::now() - firstWaiting >= kConfirmationMoment;
}

void CacheWriter::run() {
    std::unique_lock<std::mutex> hold(lock_);
    auto firstWaiting = std::chrono::steady_clock::now();
    for (;;) {
        if (waiting_.empty()) {
            if (ending_) {
                return;
            }
            changed_.wait(hold);
            firstWaiting = std::chrono::steady_clock::now();
            continue;
        }
        if (!batchReady(firstWaiting)) {
            changed_.wait_until(hold, firstWaiting + kConfirmationMoment);
            continue;
        }
        std::vector<CacheWrite> batch;
        bool confirmations = waiting_.front().confirmation;
        do {
            storesWaiting_ -= !waiting_.front().confirmation;
            inHand_.emplace_back(waiting_.front().response.kind, waiting_.front().response.url);
            batch.push_back(std::move(waiting_.front()));
            waiting_.pop_front();
        } while (confirmations && !waiting_.empty() && waiting_.front().confirmation);
        inHandLast_ = batch.back().number;
        hold.unlock();
        changed_.notify_all();  // room for more
        apply_(batch);
        hold.lock();
        applied_ = inHandLast_;
        inHand_.clear();
        firstWaiting = std::chrono::steady_clock::now();
        changed_.notify_all();
    }
}

}  // namespace gtrx
