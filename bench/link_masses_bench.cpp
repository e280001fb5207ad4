// What pages with masses of links cost gtrx32, run as a user runs it on
// local files:
//  - list building: one page linking to 10,000, 20,000 and 40,000 different
//    hosts (--any-host, --max-docs 1, so every host joins the run and every
//    link is then refused); the times should grow in proportion (best of
//    three runs; CPU time beside the wall time, as other load moves it less);
//  - one page of a million links gathered with --max-docs 3 (and an output
//    limit the page's own text passes): peak memory and the size of the log.
//
//   gtrx_link_masses_bench [PROGRAM]      (default: the gtrx32 built beside it)
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/tool_run.h"
#include "tests/support/temp_dir.h"

using gtrx::bench::Measure;
using gtrx::bench::RunTool;

namespace {

// A page with one link per target, written in blocks.
void WritePage(const std::string& path, int links, std::string (*target)(int)) {
    std::FILE* page = std::fopen(path.c_str(), "wb");
    std::fputs("<TITLE>Links</TITLE>\n", page);
    for (int i = 0; i < links; ++i) {
        std::string link = "<A HREF=\"" + target(i) + "\">" + std::to_string(i) + "</A>\n";
        std::fwrite(link.data(), 1, link.size(), page);
    }
    std::fclose(page);
}

std::string HostLink(int i) {
    return "http://host" + std::to_string(i) + ".example/";
}

std::string PageLink(int i) {
    return "p" + std::to_string(i) + ".html";
}

Measure Gather(const std::string& program, const gtrx::test::TempDir& dir, const std::string& page,
               std::vector<std::string> options) {
    std::vector<std::string> argv = {program,
                                     "--url",
                                     "file://" + dir.file(page),
                                     "--dest",
                                     dir.file("out.vff"),
                                     "--log",
                                     dir.file("run.log"),
                                     "--seconds",
                                     "0"};
    argv.insert(argv.end(), options.begin(), options.end());
    return RunTool(argv, {"XDG_CONFIG_HOME=" + dir.file("config")});
}

}  // namespace

int main(int argc, char** argv) {
    std::string program = argc > 1 ? argv[1] : GTRX_BIN_DIR "/gtrx32";
    gtrx::test::TempDir dir;

    std::printf("List building, one page linking to N different hosts:\n");
    std::printf("%8s %10s %10s %16s\n", "hosts", "seconds", "CPU s", "CPU us per host");
    for (int hosts : {10000, 20000, 40000}) {
        std::string page = "hosts" + std::to_string(hosts) + ".html";
        WritePage(dir.file(page), hosts, HostLink);
        Measure best;
        for (int run = 0; run < 3; ++run) {
            Measure measure = Gather(program, dir, page, {"--any-host", "--max-docs", "1"});
            if (run == 0 || measure.cpuSeconds < best.cpuSeconds) {
                best = measure;
            }
        }
        std::printf("%8d %10.3f %10.3f %16.2f   (exit status %d)\n", hosts, best.seconds,
                    best.cpuSeconds, best.cpuSeconds * 1e6 / hosts, best.status);
    }

    constexpr int kLinks = 1000000;
    WritePage(dir.file("million.html"), kLinks, PageLink);
    for (int i = 0; i < 2; ++i) {
        gtrx::test::WriteFile(dir.file(PageLink(i)), "<TITLE>Target</TITLE>x");
    }
    Measure measure =
        Gather(program, dir, "million.html", {"--max-docs", "3", "--max-output-size", "100000"});
    std::printf(
        "\nOne page of %d links, --max-docs 3: %.3f s (CPU %.3f s), peak memory %ld KB, log %ju "
        "bytes, page %ju bytes (exit status %d)\n",
        kLinks, measure.seconds, measure.cpuSeconds, measure.peakKilobytes,
        static_cast<uintmax_t>(std::filesystem::file_size(dir.file("run.log"))),
        static_cast<uintmax_t>(std::filesystem::file_size(dir.file("million.html"))),
        measure.status);
    return 0;
}
