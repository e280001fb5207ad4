// Crawl speed and memory of gtrx32 against wget --recursive (or wget2, which
// fetches with 5 threads) on a generated site of realistic pages
// (bench/realistic_site.h: 13 KB, 32 links, every other page with an image)
// served by a local nginx, without pauses, straight or through a relay that
// adds MS to each round trip (delay_proxy.h). gtrx32 converts every page
// into its flat file and places every image beside it; the other tool saves
// pages and images. They take turns for REPEAT rounds (default 3); prints
// the median pages/s of each, the peak resident memory and the ratios
// (speed: the median of the rounds' ratios; memory: of the highest peaks).
//
//   gtrx_realistic_crawl_bench [--round-trip MS] [--peer wget|wget2] [PAGES]
//                              [-- GTRX32-OPTIONS...]      (default 10000 pages)
//   gtrx_realistic_crawl_bench --site DIR [PAGES]           writes the site and exits
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/delay_proxy.h"
#include "bench/realistic_site.h"
#include "bench/tool_run.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using gtrx::bench::Measure;
using gtrx::bench::Median;
using gtrx::bench::RunTool;

constexpr int kDefaultPages = 10000;
constexpr int kDefaultRepeat = 3;

struct Options {
    int pages = kDefaultPages;
    int roundTripMs = 0;             // through the delay proxy when not 0
    std::string peer = "wget";       // or "wget2"
    std::string siteOnly;            // write the site here and stop
    std::vector<std::string> extra;  // more options for gtrx32
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--") {
            options.extra.assign(argv + i + 1, argv + argc);
            break;
        }
        if (argument == "--site" && i + 1 < argc) {
            options.siteOnly = argv[++i];
        } else if (argument == "--round-trip" && i + 1 < argc) {
            options.roundTripMs = std::atoi(argv[++i]);
        } else if (argument == "--peer" && i + 1 < argc) {
            options.peer = argv[++i];
        } else {
            options.pages = std::atoi(argv[i]);
        }
    }
    return options.pages >= 2 && options.pages <= 65000 &&
           (options.peer == "wget" || options.peer == "wget2");
}

// Files below directory whose names start with prefix and end with suffix.
size_t CountFiles(const std::string& directory, const std::string& prefix,
                  const std::string& suffix) {
    size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.starts_with(prefix) && name.ends_with(suffix)) {
            ++count;
        }
    }
    return count;
}

struct Round {
    Measure measure;
    size_t pages = 0;
    size_t images = 0;
};

Round CrawlGatherix(const std::string& start, int pages, const std::vector<std::string>& extra) {
    gtrx::test::TempDir out;
    std::vector<std::string> argv = {GTRX_BIN_DIR "/gtrx32",
                                     "--url",
                                     start,
                                     "--dest",
                                     out.file("site.vff"),
                                     "--log",
                                     out.file("run.log"),
                                     "--seconds",
                                     "0",
                                     "--max-docs",
                                     std::to_string(pages + 10),
                                     "--max-output-size",
                                     "2000000"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    Round round;
    round.measure = RunTool(argv, {"XDG_CONFIG_HOME=" + out.file("config")});
    round.pages =
        gtrx::test::CountOccurrences(gtrx::test::ReadFile(out.file("site.vff")), "<JD:\"");
    round.images = CountFiles(out.path(), "_P", ".IMG");
    return round;
}

Round CrawlPeer(const std::string& peer, const std::string& start) {
    gtrx::test::TempDir out;
    Round round;
    round.measure = RunTool({peer, "--recursive", "--level=inf", "--no-parent", "--quiet",
                             "--directory-prefix", out.path(), start});
    round.pages = CountFiles(out.path(), "p", ".html");
    round.images = CountFiles(out.path(), "i", ".gif");
    return round;
}

struct Tool {
    std::string name;
    std::vector<Round> rounds;
    long peakKilobytes() const {
        long peak = 0;
        for (const Round& round : rounds) {
            peak = std::max(peak, round.measure.peakKilobytes);
        }
        return peak;
    }
    double rate(size_t round) const {
        return static_cast<double>(rounds[round].pages) / rounds[round].measure.seconds;
    }
};

void Report(const Tool& ours, const Tool& peer, const Options& options) {
    std::string how = options.roundTripMs
                          ? ", through a relay adding " + std::to_string(options.roundTripMs) +
                                " ms to each round trip"
                          : "";
    std::string extra;
    for (const std::string& option : options.extra) {
        extra += " " + option;
    }
    std::printf(
        "Site: %d realistic pages (13 KB, 32 links) and %d images from nginx on "
        "127.0.0.1%s; gtrx32 --seconds 0%s; medians of %zu rounds.\n\n",
        options.pages, gtrx::bench::ImagePages({options.pages, {}, true}), how.c_str(),
        extra.c_str(), ours.rounds.size());
    std::printf("%-18s %8s %8s %8s %10s %12s %6s\n", "tool", "pages", "images", "seconds",
                "pages/s", "peak RSS KB", "exit");
    for (const Tool* tool : {&ours, &peer}) {
        std::vector<double> seconds;
        std::vector<double> rates;
        for (size_t i = 0; i < tool->rounds.size(); ++i) {
            seconds.push_back(tool->rounds[i].measure.seconds);
            rates.push_back(tool->rate(i));
        }
        const Round& last = tool->rounds.back();
        std::printf("%-18s %8zu %8zu %8.2f %10.1f %12ld %6d\n", tool->name.c_str(), last.pages,
                    last.images, Median(seconds), Median(rates), tool->peakKilobytes(),
                    last.measure.status);
    }
    std::vector<double> ratios;
    std::string each;
    for (size_t i = 0; i < ours.rounds.size(); ++i) {
        ratios.push_back(ours.rate(i) / peer.rate(i));
        char text[16];
        std::snprintf(text, sizeof text, "%s%.2f", i ? " " : "", ratios.back());
        each += text;
    }
    std::printf("\ngtrx32 vs %s: speed x%.2f, peak memory x%.2f  (rounds: %s)\n", peer.name.c_str(),
                Median(ratios), static_cast<double>(ours.peakKilobytes()) / peer.peakKilobytes(),
                each.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: gtrx_realistic_crawl_bench [--round-trip MS] [--peer wget|wget2] "
                     "[PAGES] [-- GTRX32-OPTIONS...]\n"
                     "       gtrx_realistic_crawl_bench --site DIR [PAGES]\n");
        return 2;
    }
    gtrx::bench::SiteLayout layout{options.pages, {}, true};
    if (!options.siteOnly.empty()) {
        gtrx::bench::WriteRealisticSite(options.siteOnly, layout);
        return 0;
    }
    gtrx::test::TempDir root;
    gtrx::bench::WriteRealisticSite(root.path(), layout);
    gtrx::test::NginxServer nginx(root.path());
    std::unique_ptr<gtrx::bench::DelayProxy> proxy;
    int port = nginx.port();
    if (options.roundTripMs > 0) {
        proxy = std::make_unique<gtrx::bench::DelayProxy>(
            nginx.port(), std::chrono::milliseconds(options.roundTripMs / 2));
        port = proxy->port();
    }
    std::string start = "http://127.0.0.1:" + std::to_string(port) + "/p0.html";
    Tool ours{"gtrx32", {}};
    Tool peer{options.peer + " --recursive", {}};
    int repeat = gtrx::bench::RepeatCount(kDefaultRepeat);
    for (int round = 0; round < repeat; ++round) {
        ours.rounds.push_back(CrawlGatherix(start, options.pages, options.extra));
        peer.rounds.push_back(CrawlPeer(options.peer, start));
    }
    Report(ours, peer, options);
    return 0;
}
