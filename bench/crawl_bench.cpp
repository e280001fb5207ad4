// Crawl speed and memory of gtrx32 against wget --recursive and httrack, in
// one run, over one generated site of linked pages served by a local nginx.
// Each tool fetches every page once, one connection at a time, without
// pauses; gtrx32 also converts each page into its flat file. The tools take
// turns for REPEAT rounds; prints the median pages/s, the peak resident
// memory and the ratios of gtrx32 to each other tool (speed: the median of
// the rounds' ratios, each round's shown; memory: of the highest peaks).
// httrack runs once (see CrawlHttrack). With --round-trip MS the tools reach
// nginx through a relay that adds MS to each round trip (delay_proxy.h), as
// a server on a real network is reached.
//
//   gtrx_crawl_bench [--without-httrack] [--round-trip MS] [PAGES]
//                                                  (default 1200; REPEAT, default 3)
//   gtrx_crawl_bench --site DIR [PAGES]            writes the site into DIR and exits
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/delay_proxy.h"
#include "bench/tool_run.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using gtrx::bench::Measure;
using gtrx::bench::Median;
using gtrx::bench::RunTool;

constexpr int kDefaultPages = 1200;
constexpr int kDefaultRepeat = 3;
constexpr int kHttrackSeconds = 60;

// Page i links to 2i+1 and 2i+2 (a tree a dozen levels deep), to its
// neighbours and to a page far away, so breadth-first order reaches all.
std::string Page(int i, int pages) {
    std::string text = "<HTML><HEAD><TITLE>Page " + std::to_string(i) +
                       "</TITLE></HEAD><BODY>\n<H1>Page " + std::to_string(i) + "</H1>\n";
    for (int paragraph = 0; paragraph < 4; ++paragraph) {
        text += "<P>This is paragraph " + std::to_string(paragraph) + " of page " +
                std::to_string(i) +
                ". It holds enough running text to look like a real document, with <B>bold</B>, "
                "<I>italic</I> and &quot;quoted&quot; words, so that converting it costs what "
                "converting a page of prose costs.\n";
    }
    text += "<UL>\n";
    for (int target : {2 * i + 1, 2 * i + 2, i + 1, i - 1, (i * 7 + 3) % pages}) {
        if (target >= 0 && target < pages) {
            text += "<LI><A HREF=\"p" + std::to_string(target) + ".html\">Page " +
                    std::to_string(target) + "</A>\n";
        }
    }
    return text + "</UL>\n</BODY></HTML>\n";
}

void WriteSite(const std::string& directory, int pages) {
    for (int i = 0; i < pages; ++i) {
        gtrx::test::WriteFile(directory + "/p" + std::to_string(i) + ".html", Page(i, pages));
    }
}

// The site's pages ("p<N>.html") saved below directory.
size_t CountPages(const std::string& directory) {
    size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.starts_with("p") && name.ends_with(".html") &&
            name.find_first_not_of("0123456789", 1) == name.size() - 5) {
            ++count;
        }
    }
    return count;
}

struct Tool {
    std::string name;
    // Crawls start into out; returns the measure and the pages it got.
    Measure (*crawl)(const std::string& start, const gtrx::test::TempDir& out, int pages,
                     size_t* fetched);
    bool once;                    // too slow to repeat
    std::vector<double> seconds;  // per round
    long peakKilobytes = 0;       // the highest of the rounds
    int status = 0;               // of the last round
    size_t fetched = 0;
};

Measure CrawlGatherix(const std::string& start, const gtrx::test::TempDir& out, int pages,
                      size_t* fetched) {
    Measure measure =
        RunTool({GTRX_BIN_DIR "/gtrx32", "--url", start, "--dest", out.file("site.vff"), "--log",
                 out.file("run.log"), "--seconds", "0", "--max-docs", std::to_string(pages + 10),
                 "--max-output-size", "2000000"},
                {"XDG_CONFIG_HOME=" + out.file("config")});
    *fetched = gtrx::test::CountOccurrences(gtrx::test::ReadFile(out.file("site.vff")), "<JD:\"");
    return measure;
}

Measure CrawlWget(const std::string& start, const gtrx::test::TempDir& out, int, size_t* fetched) {
    Measure measure = RunTool({"wget", "--recursive", "--level=inf", "--no-parent", "--quiet",
                               "--directory-prefix", out.path(), start});
    *fetched = CountPages(out.path());
    return measure;
}

// httrack paces itself at about a request a second on such a site, whatever
// its rate and connection options say, so it crawls for kHttrackSeconds and
// its rate is taken over the pages it got by then.
Measure CrawlHttrack(const std::string& start, const gtrx::test::TempDir& out, int,
                     size_t* fetched) {
    Measure measure = RunTool({"httrack", start, "-O", out.path(), "--quiet", "--robots=0",
                               "--max-time=" + std::to_string(kHttrackSeconds)});
    *fetched = CountPages(out.path());
    return measure;
}

struct Options {
    int pages = kDefaultPages;
    bool withHttrack = true;
    int roundTripMs = 0;   // through the delay proxy when not 0
    std::string siteOnly;  // write the site here and stop
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--without-httrack") {
            options.withHttrack = false;
        } else if (argument == "--round-trip" && i + 1 < argc) {
            options.roundTripMs = std::atoi(argv[++i]);
        } else if (argument == "--site" && i + 1 < argc) {
            options.siteOnly = argv[++i];
        } else {
            options.pages = std::atoi(argv[i]);
        }
    }
    return options.pages >= 2;
}

void Report(const std::vector<Tool>& tools, const Options& options, int repeat) {
    std::printf(
        "Site: %d linked pages from nginx on 127.0.0.1%s; medians of %d rounds (httrack: one "
        "run of at most %d s).\n\n",
        options.pages,
        options.roundTripMs ? (", through a relay adding " + std::to_string(options.roundTripMs) +
                               " ms to each round trip")
                                  .c_str()
                            : "",
        repeat, kHttrackSeconds);
    std::printf("%-18s %8s %8s %10s %12s %6s\n", "tool", "pages", "seconds", "pages/s",
                "peak RSS KB", "exit");
    for (const Tool& tool : tools) {
        double seconds = Median(tool.seconds);
        std::printf("%-18s %8zu %8.2f %10.1f %12ld %6d\n", tool.name.c_str(), tool.fetched, seconds,
                    tool.fetched / seconds, tool.peakKilobytes, tool.status);
    }
    const Tool& ours = tools[0];
    std::printf("\n");
    for (size_t i = 1; i < tools.size(); ++i) {
        const Tool& other = tools[i];
        std::vector<double> ratios;
        std::string each;
        for (size_t round = 0; round < other.seconds.size(); ++round) {
            ratios.push_back((ours.fetched / ours.seconds[round]) /
                             (other.fetched / other.seconds[round]));
            char text[16];
            std::snprintf(text, sizeof text, "%s%.2f", round ? " " : "", ratios.back());
            each += text;
        }
        std::printf("gtrx32 vs %-16s speed x%.2f, peak memory x%.2f  (rounds: %s)\n",
                    other.name.c_str(), Median(ratios),
                    static_cast<double>(ours.peakKilobytes) / other.peakKilobytes, each.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: gtrx_crawl_bench [--without-httrack] [--round-trip MS] [PAGES >= 2]\n"
                     "       gtrx_crawl_bench --site DIR [PAGES >= 2]\n");
        return 2;
    }
    if (!options.siteOnly.empty()) {
        WriteSite(options.siteOnly, options.pages);
        return 0;
    }
    int repeat = gtrx::bench::RepeatCount(kDefaultRepeat);
    gtrx::test::TempDir root;
    WriteSite(root.path(), options.pages);
    gtrx::test::NginxServer nginx(root.path());
    std::unique_ptr<gtrx::bench::DelayProxy> proxy;
    std::string start = nginx.baseUrl() + "/p0.html";
    if (options.roundTripMs > 0) {
        proxy = std::make_unique<gtrx::bench::DelayProxy>(
            nginx.port(), std::chrono::milliseconds(options.roundTripMs / 2));
        start = "http://127.0.0.1:" + std::to_string(proxy->port()) + "/p0.html";
    }

    std::vector<Tool> tools = {{"gtrx32", CrawlGatherix, false, {}},
                               {"wget --recursive", CrawlWget, false, {}}};
    if (options.withHttrack) {
        tools.push_back({"httrack", CrawlHttrack, true, {}});
    }
    for (int round = 0; round < repeat; ++round) {
        for (Tool& tool : tools) {
            if (tool.once && round > 0) {
                continue;
            }
            gtrx::test::TempDir out;
            Measure measure = tool.crawl(start, out, options.pages, &tool.fetched);
            tool.seconds.push_back(measure.seconds);
            tool.peakKilobytes = std::max(tool.peakKilobytes, measure.peakKilobytes);
            tool.status = measure.status;
        }
    }
    Report(tools, options, repeat);
    return 0;
}
