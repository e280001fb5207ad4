// Every request of a run, documents, robots files and inline images alike,
// on its server's politeness clock.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "engine/url_entry.h"

namespace gtrx {

struct RetrievalRun;

// The longest Retry-After a run waits for; a longer one fails the URL.
inline constexpr std::chrono::seconds kLongestRetryAfter{600};

// Sends the request of entry, which fetch makes (through the run's network)
// and which returns whether it delivered, once the run's politeness clock
// lets a request go to entry's server, counting the wait down on the status
// window; the clock then hears when the request ended. A server that
// answers 429 or 503 with a Retry-After of at most kLongestRetryAfter is
// waited for that long and asked once more. File URLs never wait. False,
// without a request, when Cancel was confirmed during a wait.
bool FetchPolitely(RetrievalRun& run, const UrlEntry& entry, const std::function<bool()>& fetch);

// How long a Retry-After value (delay seconds, or an HTTP date such as
// "Wed, 21 Oct 2015 07:28:00 GMT", seen at now) asks to wait: zero for a
// date gone by; none when it is neither.
std::optional<std::chrono::seconds> RetryAfterDelay(std::string_view value,
                                                    std::chrono::system_clock::time_point now);

// The name the politeness clock knows entry's server by; empty for file
// URLs, which have none.
std::string_view PolitenessServer(const UrlEntry& entry);

}  // namespace gtrx
