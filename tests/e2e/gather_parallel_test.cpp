// gtrx32 fetching several servers at once: each server keeps its pause and
// gets one request at a time, Cancel ends every transfer, and the output is
// the same whatever the number of transfers at once.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "tests/e2e/gtrx_process.h"
#include "tests/support/nginx_server.h"
#include "tests/support/paced_servers.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// The most requests that were in progress at one moment, over all servers.
size_t MostAtOnce(const std::map<int, std::vector<PacedRequest>>& byPort) {
    std::vector<std::pair<double, int>> edges;
    for (const auto& [port, list] : byPort) {
        for (const PacedRequest& request : list) {
            edges.push_back({request.arrival, 1});
            edges.push_back({request.end, -1});
        }
    }
    std::sort(edges.begin(), edges.end());
    int now = 0;
    int most = 0;
    for (const auto& edge : edges) {
        now += edge.second;
        most = std::max(most, now);
    }
    return static_cast<size_t>(most);
}

class ParallelTest : public testing::Test {
  protected:
    Strings common() const {
        return {"--dest", out_.file("out.vff"), "--log", out_.file("run.log"), "--any-host"};
    }
    std::string log() const { return ReadFile(out_.file("run.log")); }
    Strings converted() const { return ConvertedUrls(log()); }

    TempDir out_;
};

// Four servers, the list holding all pages of the first, then all of the
// second and so on: one server at a time would take the sum of their
// pauses, several at once take about one server's.
TEST_F(ParallelTest, EveryServerKeepsItsPauseWhileSeveralAreFetched) {
    const int kServers = 4;
    const int kPages = 4;
    PacedServers servers(kServers, 0.1);
    std::string start = servers.url(0, "/index/" + std::to_string(kPages));
    GtrxProcess run(Joined({"--url", start, "--seconds", "1", "--parallel", "4"}, common()));
    ASSERT_EQ(run.wait(120), 0) << run.output() << log();

    Strings expected = {start};
    for (int s = 0; s < kServers; ++s) {
        for (int n = 1; n <= kPages; ++n) {
            expected.push_back(servers.url(s, "/p" + std::to_string(n) + ".html"));
        }
    }
    EXPECT_EQ(converted(), expected);
    auto byPort = servers.requests();
    ASSERT_EQ(byPort.size(), size_t{kServers});
    for (const auto& [port, list] : byPort) {
        // robots.txt, the pages and the images of the even ones
        EXPECT_EQ(list.size(),
                  static_cast<size_t>(1 + kPages + kPages / 2 + (port == servers.port(0))))
            << port;
        for (size_t i = 1; i < list.size(); ++i) {
            // One at a time, and the pause between one's end and the next one.
            EXPECT_GE(list[i].arrival - list[i - 1].end, 0.95)
                << port << " " << list[i - 1].path << " then " << list[i].path;
        }
    }
    EXPECT_GE(MostAtOnce(byPort), 2u);
    EXPECT_LE(MostAtOnce(byPort), 4u);
    // One server at a time: some 4 x 7 s; all at once: some 8 s.
    EXPECT_LT(run.seconds(), 16) << log();
}

// Output identical with 1 and 4 transfers at once: the documents are
// converted in list order and numbered alike, whenever they arrived.
TEST_F(ParallelTest, FlatFileDefinitionsAndLogAreTheSameWithOneOrFourTransfers) {
    TempDir roots[3];
    std::vector<std::unique_ptr<NginxServer>> servers;
    for (TempDir& root : roots) {
        servers.push_back(
            std::make_unique<NginxServer>(root.path(), "location = /gone { return 404; }"));
    }
    const std::string gif = std::string("GIF89a\x01\0\x01\0\0\0\0;", 13);
    for (size_t s = 0; s < servers.size(); ++s) {
        std::string links;
        for (size_t t = 0; t < servers.size(); ++t) {
            for (int n = 0; n < 3; ++n) {
                links += "<a href=\"" + servers[t]->baseUrl() + "/p" + std::to_string(n) +
                         ".html\">" + std::to_string(t) + "." + std::to_string(n) + "</a>\n";
            }
        }
        for (int n = 0; n < 3; ++n) {
            WriteFile(roots[s].file("p" + std::to_string(n) + ".html"),
                      "<h1>Page " + std::to_string(s) + "." + std::to_string(n) +
                          "</h1><img src=\"i.gif\"><a href=\"/gone\">gone</a>\n" + links);
        }
        WriteFile(roots[s].file("i.gif"), gif);
    }
    std::map<std::string, std::string> first;
    for (const char* parallel : {"1", "4"}) {
        GtrxResult result = RunGtrx(Joined(
            {"--url", servers[0]->baseUrl() + "/p0.html", "--seconds", "0", "--parallel", parallel},
            common()));
        ASSERT_EQ(result.status, 4) << result.output;  // /gone failed
        // Image files are named at random.
        std::regex image("_P[0-9]{6}\\.IMG");
        std::map<std::string, std::string> files = {
            {"flat file", std::regex_replace(ReadFile(out_.file("out.vff")), image, "IMG")},
            {"definitions", std::regex_replace(ReadFile(out_.file("out.DEF")), image, "IMG")},
            {"log", log()}};
        if (first.empty()) {
            first = files;
            EXPECT_EQ(converted().size(), 9u) << log();
            continue;
        }
        for (const auto& [name, text] : files) {
            EXPECT_EQ(text, first[name]) << name;
        }
    }
}

// Cancel (here Ctrl-C) while four slow transfers are in progress ends them
// all at once, and nothing they fetched is left behind.
TEST_F(ParallelTest, CancelEndsEveryTransferInProgress) {
    PacedServers servers(4, 0);
    TempDir startRoot;
    std::string links;
    for (int s = 0; s < 4; ++s) {
        for (int n = 0; n < 3; ++n) {
            links += "<a href=\"" + servers.url(s, "/slow/20/" + std::to_string(n)) + "\">x</a>\n";
        }
    }
    WriteFile(startRoot.file("index.html"), links);
    NginxServer start(startRoot.path());
    TempDir temporaries;
    GtrxProcess run(Joined({"--url", start.baseUrl() + "/index.html", "--seconds", "0"}, common()),
                    kGtrxProgram, "", "", {"TMPDIR=" + temporaries.path()});
    // Once the start page is converted, its slow links are being fetched.
    for (int i = 0; i < 100; ++i) {
        if (fs::exists(out_.file("run.log")) && log().find("Converted URL") != std::string::npos) {
            break;
        }
        usleep(100 * 1000);
    }
    usleep(500 * 1000);
    run.signal(SIGINT);
    EXPECT_EQ(run.wait(15), 4) << run.output();
    EXPECT_LT(run.seconds(), 15);
    EXPECT_NE(log().find("Retrieval Cancelled"), std::string::npos) << log();
    for (const auto& entry : fs::directory_iterator(temporaries.path())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("trb")) << entry.path();
    }
}

}  // namespace
}  // namespace gtrx::test
