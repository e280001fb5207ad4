// When a run may next send a request to each of its servers.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace gtrx {

// One clock per server of a run: the next request to a server may start no
// sooner than the pause (the seconds setting, raised for the server by its
// robots file's Crawl-delay) after the end of the server's last request, of
// whatever kind (document, robots file, inline image, redirection), and no
// sooner than a moment its Retry-After named. Servers are named as their
// entries' hostName (host and port): http and https of one host are one
// server. Time comes from the caller, so that the clock serves a real run
// and a test alike, and a scheduler can ask it for any server. It is one
// clock for the run's walk and the threads that fetch ahead of it
// (FetchScheduler): each member takes the clock's lock.
class PolitenessClock {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::milliseconds;

    void setPause(Duration pause);
    // Raises the server's pause to delay when that is longer.
    void setCrawlDelay(std::string_view server, Duration delay);
    void noteRequestEnd(std::string_view server, TimePoint end);
    // No request to the server before notBefore.
    void noteRetryAfter(std::string_view server, TimePoint notBefore);

    // The earliest moment the next request to server may start: the distant
    // past for a server not asked yet (unless a Retry-After says otherwise).
    TimePoint earliestStart(std::string_view server) const;
    // The pause after each request to server.
    Duration pauseOf(std::string_view server) const;

  private:
    struct Server {
        bool asked = false;
        TimePoint lastEnd{};
        Duration crawlDelay{0};
        TimePoint notBefore = TimePoint::min();
    };

    Server& server(std::string_view name);

    mutable std::mutex lock_;
    Duration pause_{0};
    std::unordered_map<std::string, Server> servers_;
};

}  // namespace gtrx
