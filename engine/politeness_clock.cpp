#include "engine/politeness_clock.h"

#include <algorithm>

namespace gtrx {

PolitenessClock::Server& PolitenessClock::server(std::string_view name) {
    auto found = servers_.find(std::string(name));
    if (found == servers_.end()) {
        found = servers_.emplace(std::string(name), Server{}).first;
    }
    return found->second;
}

void PolitenessClock::setCrawlDelay(std::string_view name, Duration delay) {
    Server& entry = server(name);
    entry.crawlDelay = std::max(entry.crawlDelay, delay);
}

void PolitenessClock::noteRequestEnd(std::string_view name, TimePoint end) {
    Server& entry = server(name);
    entry.asked = true;
    entry.lastEnd = end;
}

void PolitenessClock::noteRetryAfter(std::string_view name, TimePoint notBefore) {
    Server& entry = server(name);
    entry.notBefore = std::max(entry.notBefore, notBefore);
}

PolitenessClock::TimePoint PolitenessClock::earliestStart(std::string_view name) const {
    auto found = servers_.find(std::string(name));
    if (found == servers_.end()) {
        return TimePoint::min();
    }
    const Server& entry = found->second;
    TimePoint afterPause =
        entry.asked ? entry.lastEnd + std::max(pause_, entry.crawlDelay) : TimePoint::min();
    return std::max(afterPause, entry.notBefore);
}

}  // namespace gtrx
