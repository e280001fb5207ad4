#include "engine/trovel_network.h"

#include <gtest/gtest.h>

#include "engine/url_resolution.h"
#include "tests/engine/fake_library.h"
#include "tests/engine/run_doubles.h"

namespace gtrx {
namespace {

using Strings = std::vector<std::string>;

// A run whose network is the real TrovelNetwork over a scripted library.
class TrovelNetworkTest : public testing::Test {
  protected:
    TrovelNetworkTest() { InitRun(*run, settings); }

    UrlEntry entry(const std::string& url) {
        UrlEntry parsed;
        ParseUrl(parsed, 0, url);
        return parsed;
    }
    bool fetch(const std::string& url, FetchRecord& record) {
        UrlEntry target = entry(url);
        frontEnd.SetCurrentFetchUrl(&target.urlText);
        return network.FetchDocument(*run, record, target);
    }

    JobSettings settings = test::TestSettings();
    test::FakeLibrary library;
    test::RecordingFrontEnd frontEnd;
    TrovelNetwork network{library.entryPoints(), frontEnd};
    test::FakeOutput output;
    std::unique_ptr<RetrievalRun> run = CreateRun(frontEnd, network, output);
};

TEST_F(TrovelNetworkTest, NothingIsFetchedOnceCancelWasConfirmed) {
    frontEnd.cancelled = true;
    frontEnd.hostFailureSeen = true;  // left from an earlier fetch
    FetchRecord record;
    EXPECT_FALSE(fetch("http://h/a.html", record));
    // Not a host that did not answer.
    UrlEntry page = entry("http://h/");
    EXPECT_TRUE(network.FetchRobots(*run, record, page));
    EXPECT_TRUE(library.requests.empty());
    EXPECT_EQ(frontEnd.currentFetchUrl, "");
}

}  // namespace
}  // namespace gtrx
