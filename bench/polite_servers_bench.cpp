// A polite crawl of several servers: gtrx32 gathers SERVERS sites of PAGES
// realistic pages each (bench/realistic_site.h, without images; each page
// links to pages of every server), each from an nginx of its own on
// 127.0.0.1, with --seconds 1 and --any-host. The polite optimum is what the
// busiest server needs: its requests less one, times the pause. Prints the
// run's time against that optimum, and for each server its requests and the
// shortest time between the ends of two of them in its access log, which
// must not be under the pause. REPEAT rounds (default 1).
//
//   gtrx_polite_servers_bench [SERVERS [PAGES]] [-- GTRX32-OPTIONS...]   (default 8 x 200)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/realistic_site.h"
#include "bench/tool_run.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"

namespace {

using gtrx::bench::Measure;
using gtrx::bench::Median;
using gtrx::bench::RunTool;

constexpr int kPauseSeconds = 1;

struct Options {
    int servers = 8;
    int pages = 200;
    std::vector<std::string> extra;  // more options for gtrx32
};

bool ParseOptions(int argc, char** argv, Options& options) {
    std::vector<int> numbers;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--") {
            options.extra.assign(argv + i + 1, argv + argc);
            break;
        }
        numbers.push_back(std::atoi(argv[i]));
    }
    if (!numbers.empty()) {
        options.servers = numbers[0];
    }
    if (numbers.size() > 1) {
        options.pages = numbers[1];
    }
    return numbers.size() <= 2 && options.servers >= 1 && options.servers <= 32 &&
           options.pages >= 2;
}

// The end times of the requests in an nginx access log, in order.
std::vector<double> EndTimes(const std::string& accessLog) {
    std::vector<double> times;
    std::istringstream lines(gtrx::test::ReadFile(accessLog));
    for (std::string line; std::getline(lines, line);) {
        times.push_back(std::atof(line.c_str()));
    }
    std::sort(times.begin(), times.end());
    return times;
}

struct ServerFigures {
    size_t requests = 0;
    double shortestGap = 0;  // between two ends; 0 with fewer than two requests
};

ServerFigures Figures(const std::string& accessLog) {
    std::vector<double> times = EndTimes(accessLog);
    ServerFigures figures{times.size(), 0};
    for (size_t i = 1; i < times.size(); ++i) {
        double gap = times[i] - times[i - 1];
        figures.shortestGap = i == 1 ? gap : std::min(figures.shortestGap, gap);
    }
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: gtrx_polite_servers_bench [SERVERS [PAGES]] [-- GTRX32-OPTIONS...]\n");
        return 2;
    }
    int repeat = gtrx::bench::RepeatCount(1);
    std::vector<double> ratios;
    bool polite = true;
    for (int round = 0; round < repeat; ++round) {
        std::vector<std::unique_ptr<gtrx::test::TempDir>> roots;
        std::vector<std::unique_ptr<gtrx::test::NginxServer>> servers;
        gtrx::bench::SiteLayout layout{options.pages, {}, false};
        for (int s = 0; s < options.servers; ++s) {
            roots.push_back(std::make_unique<gtrx::test::TempDir>());
            servers.push_back(std::make_unique<gtrx::test::NginxServer>(roots.back()->path()));
            layout.servers.push_back(servers.back()->baseUrl());
        }
        for (int s = 0; s < options.servers; ++s) {
            gtrx::bench::WriteRealisticSite(roots[s]->path(), layout, s);
        }
        gtrx::test::TempDir out;
        std::vector<std::string> argv = {GTRX_BIN_DIR "/gtrx32",
                                         "--url",
                                         layout.servers[0] + "/p0.html",
                                         "--dest",
                                         out.file("site.vff"),
                                         "--log",
                                         out.file("run.log"),
                                         "--seconds",
                                         std::to_string(kPauseSeconds),
                                         "--any-host",
                                         "--max-docs",
                                         std::to_string(options.servers * options.pages + 10),
                                         "--max-output-size",
                                         "2000000"};
        argv.insert(argv.end(), options.extra.begin(), options.extra.end());
        Measure measure = RunTool(argv, {"XDG_CONFIG_HOME=" + out.file("config")});
        size_t pages =
            gtrx::test::CountOccurrences(gtrx::test::ReadFile(out.file("site.vff")), "<JD:\"");
        size_t busiest = 0;
        std::printf("round %d: %zu pages in %.1f s, exit %d\n", round + 1, pages, measure.seconds,
                    measure.status);
        for (int s = 0; s < options.servers; ++s) {
            ServerFigures figures = Figures(servers[s]->accessLogPath());
            busiest = std::max(busiest, figures.requests);
            polite = polite && (figures.requests < 2 || figures.shortestGap >= kPauseSeconds);
            std::printf("  server %d: %zu requests, shortest time between two: %.3f s\n", s,
                        figures.requests, figures.shortestGap);
        }
        double optimum = static_cast<double>(busiest - 1) * kPauseSeconds;
        ratios.push_back(measure.seconds / optimum);
        std::printf("  polite optimum %.0f s (the busiest server's %zu requests), x%.3f\n", optimum,
                    busiest, ratios.back());
    }
    std::printf(
        "\n%d servers x %d pages, --seconds %d: x%.3f the polite optimum (median of %d); "
        "%s\n",
        options.servers, options.pages, kPauseSeconds, Median(ratios), repeat,
        polite ? "no server asked twice within the pause"
               : "SOME SERVER WAS ASKED TWICE WITHIN THE PAUSE");
    return polite ? 0 : 1;
}
