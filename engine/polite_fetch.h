// Every request of a run, documents, robots files and inline images alike,
// on its server's politeness clock.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "engine/run_network.h"
#include "engine/url_entry.h"

namespace gtrx {

struct RetrievalRun;

// The longest Retry-After a run waits for; a longer one fails the URL.
inline constexpr std::chrono::seconds kLongestRetryAfter{600};

// Sends the request of entry (the URL requested), which fetch makes
// (through the run's network) and which returns whether it delivered, once
// the run's politeness clock lets a request go to entry's server and the
// server has a connection free, counting the wait down on the status
// window; the clock then hears when the request ended. A request the run
// made ahead (run.ahead) is not waited for: fetch takes its result. A
// server that answers 429 or 503 with a Retry-After of at most
// kLongestRetryAfter is waited for that long and asked once more. File URLs
// never wait, nor does a fetch of entry as kind that the run's network
// answers without a request (from the run's cache). False, without a
// request, when Cancel was confirmed during a wait.
bool FetchPolitely(RetrievalRun& run, const UrlEntry& entry, CacheKind kind,
                   const std::function<bool()>& fetch);

// How long a Retry-After value (delay seconds, or an HTTP date such as
// "Wed, 21 Oct 2015 07:28:00 GMT", seen at now) asks to wait: zero for a
// date gone by; none when it is neither.
std::optional<std::chrono::seconds> RetryAfterDelay(std::string_view value,
                                                    std::chrono::system_clock::time_point now);

// How long a 429 or 503 answer asks its server to be left alone, when it
// names a Retry-After of at most kLongestRetryAfter; none otherwise.
std::optional<std::chrono::seconds> HonouredRetryAfter(const HttpReply& reply);

// The name the politeness clock knows entry's server by; empty for file
// URLs, which have none.
std::string_view PolitenessServer(const UrlEntry& entry);

}  // namespace gtrx
