// Crawl speed and memory of gtrx32 against wget --recursive and httrack, in
// one run, over one generated site of linked pages served by a local nginx.
// Each tool fetches every page once, one connection at a time, without
// pauses; gtrx32 also converts each page into its flat file. Prints pages/s,
// peak resident memory and the ratios (gtrx32 to each other tool); each
// figure is the best of REPEAT runs, except httrack's (see CrawlHttrack).
//
//   gtrx_crawl_bench [PAGES]      (default 1200; REPEAT in the environment, default 3)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/tool_run.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using gtrx::bench::Measure;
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

void WriteSite(const gtrx::test::TempDir& root, int pages) {
    for (int i = 0; i < pages; ++i) {
        gtrx::test::WriteFile(root.file("p" + std::to_string(i) + ".html"), Page(i, pages));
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
    bool once;  // too slow to repeat
    Measure best;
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

}  // namespace

int main(int argc, char** argv) {
    int pages = argc > 1 ? std::atoi(argv[1]) : kDefaultPages;
    int repeat = gtrx::bench::RepeatCount(kDefaultRepeat);
    if (pages < 2) {
        std::fprintf(stderr, "usage: gtrx_crawl_bench [PAGES >= 2]\n");
        return 2;
    }
    gtrx::test::TempDir root;
    WriteSite(root, pages);
    gtrx::test::NginxServer nginx(root.path());
    std::string start = nginx.baseUrl() + "/p0.html";

    std::vector<Tool> tools = {{"gtrx32", CrawlGatherix, false, {}, 0},
                               {"wget --recursive", CrawlWget, false, {}, 0},
                               {"httrack", CrawlHttrack, true, {}, 0}};
    for (int round = 0; round < repeat; ++round) {
        for (Tool& tool : tools) {
            if (tool.once && round > 0) {
                continue;
            }
            gtrx::test::TempDir out;
            size_t fetched = 0;
            Measure measure = tool.crawl(start, out, pages, &fetched);
            if (round == 0 || measure.seconds < tool.best.seconds) {
                tool.best.seconds = measure.seconds;
                tool.best.status = measure.status;
            }
            tool.best.peakKilobytes = std::max(tool.best.peakKilobytes, measure.peakKilobytes);
            tool.fetched = fetched;
        }
    }

    std::printf(
        "Site: %d linked pages from nginx on 127.0.0.1; best of %d runs (httrack: one "
        "run of at most %d s).\n\n",
        pages, repeat, kHttrackSeconds);
    std::printf("%-18s %8s %8s %10s %12s %6s\n", "tool", "pages", "seconds", "pages/s",
                "peak RSS KB", "exit");
    for (const Tool& tool : tools) {
        std::printf("%-18s %8zu %8.2f %10.1f %12ld %6d\n", tool.name.c_str(), tool.fetched,
                    tool.best.seconds, tool.fetched / tool.best.seconds, tool.best.peakKilobytes,
                    tool.best.status);
    }
    const Tool& ours = tools[0];
    double ourRate = ours.fetched / ours.best.seconds;
    std::printf("\n");
    for (size_t i = 1; i < tools.size(); ++i) {
        const Tool& other = tools[i];
        std::printf("gtrx32 vs %-16s speed x%.2f, peak memory x%.2f\n", other.name.c_str(),
                    ourRate / (other.fetched / other.best.seconds),
                    static_cast<double>(ours.best.peakKilobytes) / other.best.peakKilobytes);
    }
    return 0;
}
