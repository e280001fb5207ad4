/*
 * Keeps for each server name the end of its last request, its crawl delay and its retry moment,
 * and works out from them when the next request may start. The setters create a server's record on
 * first mention, while the const queries only look it up. The general pause is added at query
 * time, so a new setPause also counts after requests already ended.
 */
#include "engine/politeness_clock.h"

#include <algorithm>

namespace gtrx {

// Takes no lock: the caller must hold lock_, which cannot be taken twice.
PolitenessClock::Server& PolitenessClock::server(std::string_view name) {
    auto found = servers_.find(std::string(name));
    if (found == servers_.end()) {
        found = servers_.emplace(std::string(name), Server{}).first;
    }
    return found->second;
}

void PolitenessClock::setPause(Duration pause) {
    std::lock_guard<std::mutex> hold(lock_);
    pause_ = pause;
}

void PolitenessClock::setCrawlDelay(std::string_view name, Duration delay) {
    std::lock_guard<std::mutex> hold(lock_);
    Server& entry = server(name);
    entry.crawlDelay = std::max(entry.crawlDelay, delay);
}

void PolitenessClock::noteRequestEnd(std::string_view name, TimePoint end) {
    std::lock_guard<std::mutex> hold(lock_);
    Server& entry = server(name);
    entry.asked = true;
    entry.lastEnd = end;
}

void PolitenessClock::noteRetryAfter(std::string_view name, TimePoint notBefore) {
    std::lock_guard<std::mutex> hold(lock_);
    Server& entry = server(name);
    entry.notBefore = std::max(entry.notBefore, notBefore);
}

PolitenessClock::TimePoint PolitenessClock::earliestStart(std::string_view name) const {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = servers_.find(std::string(name));
    if (found == servers_.end()) {
        return TimePoint::min();
    }
    const Server& entry = found->second;
    // An end at 10 s, a pause of 2 s and a crawl delay of 5 s give 15 s; a notBefore of 30 s makes
    // it 30 s.
    TimePoint afterPause =
        entry.asked ? entry.lastEnd + std::max(pause_, entry.crawlDelay) : TimePoint::min();
    return std::max(afterPause, entry.notBefore);
}

PolitenessClock::Duration PolitenessClock::pauseOf(std::string_view name) const {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = servers_.find(std::string(name));
    return found == servers_.end() ? pause_ : std::max(pause_, found->second.crawlDelay);
}

}  // namespace gtrx
