#include "engine/fetch_scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <thread>

#include "engine/url_resolution.h"
#include "foundation/field_text.h"
#include "tests/support/temp_dir.h"

namespace gtrx {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What the fake channels saw, shared by all of them.
struct Traffic {
    std::mutex lock;
    std::map<std::string, int> inProgress;  // by server
    std::map<std::string, int> most;
    std::map<std::string, std::vector<std::pair<Clock::time_point, Clock::time_point>>> times;
    std::vector<std::string> urls;  // in the order they started
};

// A transfer lasts duration and delivers a file; a robots file says robots.
class FakeChannel : public TransferChannel {
  public:
    FakeChannel(Traffic& traffic, const test::TempDir& dir, std::chrono::milliseconds duration,
                std::string robots)
        : traffic_(traffic), dir_(dir), duration_(duration), robots_(std::move(robots)) {}

    void transfer(const TransferRequest& request, TransferResult& result,
                  const Progress&) override {
        UrlEntry url;
        ParseUrl(url, 0, request.url);
        Clock::time_point start = Clock::now();
        {
            std::lock_guard<std::mutex> hold(traffic_.lock);
            int now = ++traffic_.inProgress[url.hostName];
            traffic_.most[url.hostName] = std::max(traffic_.most[url.hostName], now);
            traffic_.urls.push_back(request.url);
        }
        std::this_thread::sleep_for(duration_);
        std::string file = dir_.file(std::to_string(reinterpret_cast<uintptr_t>(this)) + "-" +
                                     std::to_string(start.time_since_epoch().count()));
        test::WriteFile(file, request.url.ends_with("/robots.txt") ? robots_ : "<p>page</p>");
        result.delivered = true;
        CopyField(result.record.resultFile, file);
        result.reply.status = 200;
        result.end = Clock::now();
        std::lock_guard<std::mutex> hold(traffic_.lock);
        --traffic_.inProgress[url.hostName];
        traffic_.times[url.hostName].push_back({start, result.end});
    }
    void abort() override {}

  private:
    Traffic& traffic_;
    const test::TempDir& dir_;
    std::chrono::milliseconds duration_;
    std::string robots_;
};

class FetchSchedulerTest : public testing::Test {
  protected:
    std::unique_ptr<FetchScheduler> make(int channels, FetchScheduler::Limits limits,
                                         std::chrono::milliseconds duration = 20ms,
                                         const std::string& robots = "") {
        std::vector<std::unique_ptr<TransferChannel>> made;
        for (int i = 0; i < channels; ++i) {
            made.push_back(std::make_unique<FakeChannel>(traffic, dir, duration, robots));
        }
        return std::make_unique<FetchScheduler>(std::move(made), clock, limits);
    }
    // Offers url at place; with robots, its host's robots file is read first.
    void offer(FetchScheduler& ahead, uint32_t place, const std::string& url, bool robots = false) {
        AheadOffer offer;
        offer.place = place;
        ParseUrl(offer.entry, 0, url);
        offer.server = offer.entry.hostName;
        offer.request.url = url;
        if (robots) {
            offer.robots.url = ResolvedUrlText("/robots.txt", url);
        }
        ahead.offer(std::move(offer));
    }
    // Takes the result of url as the walk does once a channel began it (a
    // URL not begun yet the walk would fetch itself), the file deleted.
    bool take(FetchScheduler& ahead, const std::string& url) {
        for (auto give = Clock::now() + 5s; !begun(url) && Clock::now() < give;) {
            std::this_thread::sleep_for(5ms);
        }
        if (!ahead.madeAhead(url)) {
            return false;
        }
        TransferResult result = ahead.take(
            url, [] { return true; }, [](const ProgressMessage&) {});
        std::filesystem::remove(std::string(FieldText(result.record.resultFile)));
        return result.delivered;
    }
    bool begun(const std::string& url) {
        std::lock_guard<std::mutex> hold(traffic.lock);
        return std::find(traffic.urls.begin(), traffic.urls.end(), url) != traffic.urls.end();
    }
    size_t started() {
        std::lock_guard<std::mutex> hold(traffic.lock);
        return traffic.urls.size();
    }

    test::TempDir dir;
    Traffic traffic;
    PolitenessClock clock;
};

// A server gets one request at a time, or up to connectionsPerServer of
// them while its pause is 0; with a pause, the next starts after it.
TEST_F(FetchSchedulerTest, ServersGetOneRequestAtATimeUnlessTheirPauseIsZero) {
    struct Case {
        std::chrono::milliseconds pause;
        uint32_t connections;
        int most;
    } cases[] = {{0ms, 1, 1}, {0ms, 3, 3}, {100ms, 3, 1}};
    for (const Case& c : cases) {
        std::string host = "h" + std::to_string(&c - cases);
        clock.setPause(c.pause);
        auto ahead = make(4, {64, c.connections}, 60ms);
        for (uint32_t n = 0; n < 6; ++n) {
            offer(*ahead, n, "http://" + host + "/" + std::to_string(n));
        }
        for (uint32_t n = 0; n < 6; ++n) {
            EXPECT_TRUE(take(*ahead, "http://" + host + "/" + std::to_string(n)));
        }
        EXPECT_EQ(traffic.most[host], c.most) << c.pause.count() << " " << c.connections;
        auto& times = traffic.times[host];
        std::sort(times.begin(), times.end());
        for (size_t i = 1; c.pause > 0ms && i < times.size(); ++i) {
            EXPECT_GE(times[i].first - times[i - 1].second, c.pause);
        }
    }
}

// Documents fetched ahead wait for the walk as files: no more than the
// limit at a time, however long the list.
TEST_F(FetchSchedulerTest, AtMostTheHeldLimitOfDocumentsWaitForTheWalk) {
    auto ahead = make(3, {4, 1}, 5ms);
    for (uint32_t n = 0; n < 20; ++n) {
        offer(*ahead, n, "http://h" + std::to_string(n % 4) + "/" + std::to_string(n));
    }
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(started(), 4u);
    EXPECT_TRUE(take(*ahead, "http://h0/0"));
    ahead->advance(1);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(started(), 5u);
    // Passed over without being taken: thrown away, which makes room.
    ahead->advance(4);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(started(), 8u);
}

// A host whose robots file the run has not read: the file first, once, and
// only what it allows.
TEST_F(FetchSchedulerTest, TheRobotsFileComesFirstAndDecides) {
    auto ahead = make(2, {64, 1}, 5ms, "User-agent: *\nDisallow: /private/\n");
    offer(*ahead, 0, "http://h/private/a.html", true);
    offer(*ahead, 1, "http://h/open/b.html", true);
    offer(*ahead, 2, "http://h/private/c.html", true);
    EXPECT_TRUE(take(*ahead, "http://h/robots.txt"));
    EXPECT_FALSE(ahead->madeAhead("http://h/private/a.html"));
    EXPECT_TRUE(take(*ahead, "http://h/open/b.html"));
    EXPECT_FALSE(ahead->madeAhead("http://h/private/c.html"));
    EXPECT_EQ(traffic.urls,
              (std::vector<std::string>{"http://h/robots.txt", "http://h/open/b.html"}));
}

}  // namespace
}  // namespace gtrx
