// Gathering again from the destination's cache, against a fresh gather of the
// same site in the same command, over the crawl bench's generated site
// (gtrx_crawl_bench --site) served by a local nginx:
// - update, nothing changed: the bodies nginx sent (every request should be
//   a 304) and the update's time as a ratio of the fresh gather's (median of
//   REPEAT rounds, default 3); the flat file must be byte-identical; and what
//   keeping the cache costs a fresh gather (against --no-cache);
// - update after 10 pages changed, 2 removed and 2 added: the pages that came
//   with a body, and the flat file against a fresh gather of the changed site;
// - resume after kill -9 at KILLS moments (default 10, random, seeded) of a
//   crawl of RESUME_PAGES pages (default 2000): each resumed flat file against
//   the uninterrupted run's, and the URLs asked for twice across the killed
//   and the resumed run (only those in flight at the kill may be: fetched
//   or being kept, engine/cache_writer.h).
//
//   gtrx_update_bench [PAGES]         (default 1200)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/tool_run.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using gtrx::bench::Measure;
using gtrx::bench::Median;
using gtrx::bench::RunTool;
using gtrx::test::ReadFile;
using gtrx::test::TempDir;
using gtrx::test::WriteFile;
using Strings = std::vector<std::string>;

struct Request {
    std::string uri;
    std::string status;
};

// The requests nginx logged from line first on.
std::vector<Request> RequestsSince(const gtrx::test::NginxServer& nginx, size_t first) {
    std::istringstream lines(ReadFile(nginx.accessLogPath()));
    std::vector<Request> requests;
    std::string line;
    for (size_t number = 0; std::getline(lines, line); ++number) {
        std::istringstream fields(line);
        std::string msec, method;
        Request request;
        fields >> msec >> method >> request.uri >> request.status;
        if (number >= first) {
            requests.push_back(request);
        }
    }
    return requests;
}

size_t LoggedSoFar(const gtrx::test::NginxServer& nginx) {
    std::string logged = ReadFile(nginx.accessLogPath());
    return static_cast<size_t>(std::count(logged.begin(), logged.end(), '\n'));
}

// One site on nginx and one destination, gathered in turn.
class Bench {
  public:
    Bench(int pages) : pages_(pages) {
        Measure written = RunTool(
            {GTRX_BIN_DIR "/gtrx_crawl_bench", "--site", root_.path(), std::to_string(pages)});
        if (written.status != 0) {
            std::fprintf(stderr, "gtrx_crawl_bench --site failed\n");
            std::exit(1);
        }
    }

    Strings arguments(const Strings& options) const {
        Strings all = {GTRX_BIN_DIR "/gtrx32",
                       "--url",
                       nginx_.baseUrl() + "/p0.html",
                       "--dest",
                       out_.file("site.vff"),
                       "--log",
                       out_.file("run.log"),
                       "--seconds",
                       "0",
                       "--max-docs",
                       std::to_string(pages_ + 10),
                       "--max-output-size",
                       "2000000"};
        all.insert(all.end(), options.begin(), options.end());
        return all;
    }
    Strings environment() const { return {"XDG_CONFIG_HOME=" + out_.file("config")}; }

    // A run with options; the requests it made.
    Measure gather(const Strings& options, std::vector<Request>* requests = nullptr) {
        size_t first = LoggedSoFar(nginx_);
        Measure measure = RunTool(arguments(options), environment());
        if (requests) {
            nginx_.awaitAccessLog(first + 1);
            *requests = RequestsSince(nginx_, first);
        }
        return measure;
    }
    void clear() {
        for (const char* name : {"site.vff", "site.DEF", "site.vff.cache", "site.vff.index"}) {
            fs::remove(out_.file(name));
        }
    }
    std::string flatFile() const { return ReadFile(out_.file("site.vff")); }
    std::string page(int n) const { return root_.file("p" + std::to_string(n) + ".html"); }
    const gtrx::test::NginxServer& nginx() const { return nginx_; }

  private:
    int pages_;
    TempDir root_;
    gtrx::test::NginxServer nginx_{root_.path()};
    TempDir out_;
};

// Of requests: how many came with a body (200), and which ones.
std::set<std::string> WithBodies(const std::vector<Request>& requests) {
    std::set<std::string> uris;
    for (const Request& request : requests) {
        if (request.status == "200") {
            uris.insert(request.uri);
        }
    }
    return uris;
}

void UnchangedUpdate(Bench& bench, int repeat) {
    std::vector<double> ratios, fresh, updated, uncached, keeping;
    size_t bodies = 0, requests = 0;
    bool identical = true;
    for (int round = 0; round < repeat; ++round) {
        bench.clear();
        Measure plain = bench.gather({"--no-cache"});
        Measure gathered = bench.gather({});
        std::string first = bench.flatFile();
        std::vector<Request> asked;
        Measure update = bench.gather({"--update"}, &asked);
        identical = identical && bench.flatFile() == first;
        bodies = WithBodies(asked).size();
        requests = asked.size();
        fresh.push_back(gathered.seconds);
        updated.push_back(update.seconds);
        ratios.push_back(update.seconds / gathered.seconds);
        uncached.push_back(plain.seconds);
        keeping.push_back(gathered.seconds / plain.seconds);
    }
    std::printf(
        "update, nothing changed: %zu requests, %zu bodies transferred; fresh %.2f s, "
        "update %.2f s: %.2f x the fresh gather's time (median of %d); flat file %s\n",
        requests, bodies, Median(fresh), Median(updated), Median(ratios), repeat,
        identical ? "byte-identical" : "DIFFERENT");
    std::printf(
        "fresh gather keeping the cache: %.2f s against %.2f s with --no-cache: %.2f x "
        "(median of %d)\n",
        Median(fresh), Median(uncached), Median(keeping), repeat);
}

// The modification time an hour later, as a real edit gives.
void Touch(const std::string& path) {
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::hours(1));
}

void ChangedUpdate(Bench& bench, int pages) {
    bench.clear();
    bench.gather({});
    std::set<std::string> expected;
    for (int n = 0; n < 10; ++n) {
        int changed = 1 + n * (pages / 12);
        std::string text = ReadFile(bench.page(changed));
        std::string added;
        if (n < 2) {  // two of them link a new page
            int fresh = pages + n;
            WriteFile(bench.page(fresh), "<HTML><BODY><P>A new page " + std::to_string(fresh) +
                                             "</P></BODY></HTML>\n");
            added = "<A HREF=\"p" + std::to_string(fresh) + ".html\">new</A>";
            expected.insert("/p" + std::to_string(fresh) + ".html");
        }
        text.insert(text.find("</BODY>"), "<P>Edited.</P>" + added + "\n");
        WriteFile(bench.page(changed), text);
        Touch(bench.page(changed));
        expected.insert("/p" + std::to_string(changed) + ".html");
    }
    for (int removed : {pages - 2, pages - 1}) {
        fs::remove(bench.page(removed));
    }
    std::vector<Request> asked;
    bench.gather({"--update"}, &asked);
    std::set<std::string> bodies = WithBodies(asked);
    std::string updated = bench.flatFile();
    bench.clear();
    bench.gather({"--no-cache"});
    std::printf(
        "update, 10 changed, 2 removed, 2 added: %zu bodies transferred, %s; flat file %s "
        "a fresh gather of the changed site\n",
        bodies.size(), bodies == expected ? "exactly those" : "NOT exactly those",
        updated == bench.flatFile() ? "byte-identical to" : "DIFFERENT from");
}

void Resume(int pages, int kills) {
    Bench bench(pages);
    bench.clear();
    Measure whole = bench.gather({});
    std::string expected = bench.flatFile();
    std::mt19937 random(23);
    std::uniform_real_distribution<double> moment(0.0, 1.0);
    int identical = 0;
    size_t mostTwice = 0;
    std::vector<double> resumedSeconds;
    for (int kill = 0; kill < kills; ++kill) {
        bench.clear();
        double at = moment(random) * whole.seconds;
        size_t first = LoggedSoFar(bench.nginx());
        Strings argv = bench.arguments({});
        std::string command;
        for (const std::string& argument : argv) {
            command += "'" + argument + "' ";
        }
        // Killed from a shell of its own, so that this program only waits.
        std::string shell = "XDG_CONFIG_HOME='" + bench.environment()[0].substr(16) + "' " +
                            command + ">/dev/null 2>&1 & pid=$!; sleep " + std::to_string(at) +
                            "; kill -9 $pid 2>/dev/null; wait $pid";
        Measure killed = RunTool({"/bin/sh", "-c", shell});
        (void)killed;
        size_t resumedFrom = LoggedSoFar(bench.nginx());
        Measure resumed = bench.gather({"--resume"});
        resumedSeconds.push_back(resumed.seconds);
        identical += bench.flatFile() == expected;
        std::map<std::string, int> asked;
        for (const Request& request : RequestsSince(bench.nginx(), first)) {
            ++asked[request.uri];
        }
        size_t twice = 0;
        for (const auto& [uri, count] : asked) {
            twice += static_cast<size_t>(count - 1);
        }
        mostTwice = std::max(mostTwice, twice);
        std::printf("  kill at %.2f s: killed run %zu requests, resumed run %zu, asked twice %zu\n",
                    at, resumedFrom - first, LoggedSoFar(bench.nginx()) - resumedFrom, twice);
    }
    std::printf(
        "resume after kill -9 at %d moments of a %d-page crawl (%.2f s uninterrupted): "
        "%d of %d flat files byte-identical to the uninterrupted run's; at most %zu URLs "
        "asked for twice (4 transfers and 3 documents being kept may be in flight)\n",
        kills, pages, whole.seconds, identical, kills, mostTwice);
}

int EnvironmentNumber(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    int pages = argc > 1 ? std::atoi(argv[1]) : 1200;
    if (pages < 24) {
        std::fprintf(stderr, "usage: gtrx_update_bench [PAGES >= 24]\n");
        return 2;
    }
    {
        Bench bench(pages);
        UnchangedUpdate(bench, gtrx::bench::RepeatCount(3));
        ChangedUpdate(bench, pages);
    }
    Resume(EnvironmentNumber("RESUME_PAGES", 2000), EnvironmentNumber("KILLS", 10));
    return 0;
}
