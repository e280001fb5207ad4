#include "engine/polite_fetch.h"

#include <array>
#include <ctime>

#include "engine/fetch_scheduler.h"
#include "engine/retrieval_run.h"
#include "engine/run_messages.h"

namespace gtrx {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int Number(std::string_view digits) {
    int value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

// An IMF-fixdate, "Sun, 06 Nov 1994 08:49:37 GMT", the form HTTP sends.
std::optional<std::time_t> HttpDate(std::string_view text) {
    if (text.size() != 29 || text.substr(3, 2) != ", " || text.substr(25) != " GMT" ||
        text[7] != ' ' || text[11] != ' ' || text[16] != ' ' || text[19] != ':' ||
        text[22] != ':') {
        return std::nullopt;
    }
    auto month = std::find(kMonths.begin(), kMonths.end(), text.substr(8, 3));
    for (auto [at, length] : {std::pair{5, 2}, {12, 4}, {17, 2}, {20, 2}, {23, 2}}) {
        if (!AllDigits(text.substr(at, length))) {
            return std::nullopt;
        }
    }
    if (month == kMonths.end()) {
        return std::nullopt;
    }
    std::tm parts{};
    parts.tm_mday = Number(text.substr(5, 2));
    parts.tm_mon = static_cast<int>(month - kMonths.begin());
    parts.tm_year = Number(text.substr(12, 4)) - 1900;
    parts.tm_hour = Number(text.substr(17, 2));
    parts.tm_min = Number(text.substr(20, 2));
    parts.tm_sec = Number(text.substr(23, 2));
    return timegm(&parts);
}

// Waits until moment on the network's clock, counting the seconds down on
// the status window. False when Cancel was confirmed.
bool WaitUntil(RetrievalRun& run, PolitenessClock::TimePoint moment) {
    RunNetwork& network = run.network;
    if (network.Now() >= moment) {
        return true;
    }
    run.frontEnd.StopAnimation();
    for (auto now = network.Now(); now < moment; now = network.Now()) {
        auto left = std::chrono::ceil<milliseconds>(moment - now);
        auto wholeSeconds = std::chrono::ceil<seconds>(left);
        uint32_t n = static_cast<uint32_t>(wholeSeconds.count());
        run.frontEnd.SetStatusText(n == 1 ? FormatMessage(IdWaitingOneSecond, {}, kRunMessageLimit)
                                          : FormatMessage(IdWaitingSeconds, {n}, kRunMessageLimit));
        // The part of a second first, so that the count changes on whole seconds.
        network.Wait(left - (wholeSeconds - seconds(1)));
        if (run.frontEnd.PumpStatusMessages()) {
            return false;
        }
    }
    run.frontEnd.StartAnimation();
    return true;
}

}  // namespace

std::optional<seconds> RetryAfterDelay(std::string_view value,
                                       std::chrono::system_clock::time_point now) {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
        value.remove_prefix(1);
    }
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
        value.remove_suffix(1);
    }
    if (AllDigits(value)) {
        return value.size() > 9 ? seconds::max() : seconds(Number(value));
    }
    std::optional<std::time_t> date = HttpDate(value);
    if (!date) {
        return std::nullopt;
    }
    auto left = std::chrono::system_clock::from_time_t(*date) - now;
    return std::max(std::chrono::ceil<seconds>(left), seconds(0));
}

std::optional<seconds> HonouredRetryAfter(const HttpReply& reply) {
    if (reply.status != 429 && reply.status != 503) {
        return std::nullopt;
    }
    std::optional<seconds> delay =
        RetryAfterDelay(reply.retryAfter, std::chrono::system_clock::now());
    if (!delay || *delay > kLongestRetryAfter) {
        return std::nullopt;
    }
    return delay;
}

std::string_view PolitenessServer(const UrlEntry& entry) {
    return entry.schemeKind == SchemeFile ? std::string_view() : std::string_view(entry.hostName);
}

namespace {

// Waits until the run may send its own request to server: its clock allows
// it and no request made ahead holds the server's connections (none is
// started there meanwhile). False when Cancel was confirmed meanwhile.
bool WaitForTurn(RetrievalRun& run, const std::string& server) {
    if (!run.ahead) {
        return WaitUntil(run, run.politeness.earliestStart(server));
    }
    FetchScheduler& ahead = *run.ahead;
    ahead.wantServer(server, true);
    for (;;) {
        if (!WaitUntil(run, run.politeness.earliestStart(server)) ||
            run.frontEnd.PumpStatusMessages()) {
            ahead.stop();  // Cancel: nothing more is fetched
            return false;
        }
        if (ahead.beginOwnRequest(server)) {
            return true;
        }
        ahead.waitForAnEnd(std::chrono::milliseconds(10));
    }
}

// The run's own request to server, from its turn to the end noted on the
// clock, before the server is free for requests made ahead.
bool OwnRequest(RetrievalRun& run, const std::string& server, const std::function<bool()>& fetch) {
    struct Turn {
        ~Turn() {
            run.politeness.noteRequestEnd(server, run.network.Now());
            if (run.ahead) {
                run.ahead->endOwnRequest(server, succeeded);
            }
        }
        RetrievalRun& run;
        const std::string& server;
        bool succeeded = false;
    } turn{run, server};
    turn.succeeded = fetch();
    return turn.succeeded;
}

}  // namespace

bool FetchPolitely(RetrievalRun& run, const UrlEntry& entry, CacheKind kind,
                   const std::function<bool()>& fetch) {
    std::string server(PolitenessServer(entry));
    if (server.empty() || run.network.AnswersWithoutAsking(run, entry, kind)) {
        return fetch();
    }
    PolitenessClock& clock = run.politeness;
    for (int attempt = 1;; ++attempt) {
        bool fetched;
        if (run.ahead && run.ahead->madeAhead(entry.urlText)) {
            // Sent ahead under the clock, whose end is noted there already.
            fetched = fetch();
        } else {
            if (!WaitForTurn(run, server)) {
                return false;
            }
            fetched = OwnRequest(run, server, fetch);
        }
        std::optional<seconds> pause =
            fetched ? std::nullopt : HonouredRetryAfter(run.network.LastHttpReply());
        if (!pause || attempt == 2) {
            return fetched;
        }
        clock.noteRetryAfter(server, run.network.Now() + *pause);
        ReportRunMessage(run, false, IdRetrying);
    }
}

}  // namespace gtrx
