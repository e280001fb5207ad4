// Gathering one directory of small files from a local FTP server (pyftpdlib,
// tests/servers/ftp_server.py): gtrx32 against wget --recursive, in one run.
// gtrx32 fetches the directory listing and every file over one kept control
// connection without pauses and converts each into its flat file; wget saves
// them. The two take turns for REPEAT rounds; prints the files each got, the
// median seconds and files/s, and the median of the rounds' speed ratios
// (each round's shown).
//
//   gtrx_ftp_bench [FILES]      (default 50; REPEAT in the environment, default 3)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/tool_run.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using gtrx::bench::Measure;
using gtrx::bench::Median;
using gtrx::bench::RunTool;
using gtrx::test::TempDir;

constexpr int kDefaultFiles = 50;
constexpr int kDefaultRepeat = 3;
constexpr int kLinesPerFile = 20;

std::string FileName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "note%03d.txt", i);
    return name;
}

// Small plain-text files of about 1.5 KB, so that each costs a transfer and a
// conversion but no time worth measuring in bytes.
void WriteFiles(const TempDir& root, int files) {
    for (int i = 0; i < files; ++i) {
        std::string text;
        for (int line = 0; line < kLinesPerFile; ++line) {
            text += "Line " + std::to_string(line) + " of note " + std::to_string(i) +
                    ": a few words of running text.\n";
        }
        gtrx::test::WriteFile(root.file(FileName(i)), text);
    }
}

// The served files that out holds, wherever below it.
size_t CountSavedFiles(const std::string& out, int files) {
    size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
        std::string name = entry.path().filename().string();
        for (int i = 0; i < files; ++i) {
            count += entry.is_regular_file() && name == FileName(i);
        }
    }
    return count;
}

struct Tool {
    std::string name;
    // Gathers the directory at url into out; the files it got.
    size_t (*gather)(const std::string& url, const TempDir& out, int files, Measure* measure);
    std::vector<double> seconds;  // per round
    int status = 0;               // of the last round
    size_t fetched = 0;
};

// The files among the documents the run log counts (the listing page is one).
size_t GatherWithGtrx(const std::string& url, const TempDir& out, int files, Measure* measure) {
    fs::create_directory(out.file("config"));
    *measure = RunTool({GTRX_BIN_DIR "/gtrx32", "--url", url, "--dest", out.file("ftp.vff"),
                        "--log", out.file("run.log"), "--seconds", "0", "--email",
                        "bench@example.org", "--max-docs", std::to_string(files + 10)},
                       {"XDG_CONFIG_HOME=" + out.file("config")});
    const std::string total = "Total URLs successfully retrieved:  ";
    std::string log = gtrx::test::ReadFile(out.file("run.log"));
    size_t at = log.find(total);
    size_t documents = at == std::string::npos ? 0 : std::atoi(log.c_str() + at + total.size());
    return documents > 0 ? documents - 1 : 0;
}

size_t GatherWithWget(const std::string& url, const TempDir& out, int files, Measure* measure) {
    *measure = RunTool({"wget", "--recursive", "--level=inf", "--no-parent", "--quiet",
                        "--directory-prefix", out.path(), url});
    return CountSavedFiles(out.path(), files);
}

}  // namespace

int main(int argc, char** argv) {
    int files = argc > 1 ? std::atoi(argv[1]) : kDefaultFiles;
    int repeat = gtrx::bench::RepeatCount(kDefaultRepeat);
    if (files < 1) {
        std::fprintf(stderr, "usage: gtrx_ftp_bench [FILES >= 1]\n");
        return 2;
    }
    TempDir root;
    WriteFiles(root, files);
    TempDir logs;
    int port = gtrx::test::FreeLoopbackPort();
    gtrx::test::ServerProcess server(
        {"/usr/bin/python3", GTRX_SOURCE_DIR "/tests/servers/ftp_server.py", std::to_string(port),
         root.path()},
        logs.file("ftp-server.log"));
    server.startAndWait(port);
    std::string url = "ftp://127.0.0.1:" + std::to_string(port) + "/";

    std::vector<Tool> tools = {{"gtrx32", GatherWithGtrx, {}},
                               {"wget --recursive", GatherWithWget, {}}};
    std::vector<double> ratios;
    std::string each;
    for (int round = 0; round < repeat; ++round) {
        for (Tool& tool : tools) {
            TempDir out;
            Measure measure;
            tool.fetched = tool.gather(url, out, files, &measure);
            tool.seconds.push_back(measure.seconds);
            tool.status = measure.status;
        }
        ratios.push_back(tools[1].seconds.back() / tools[0].seconds.back());
        char text[16];
        std::snprintf(text, sizeof text, "%s%.2f", round ? " " : "", ratios.back());
        each += text;
    }

    std::printf(
        "FTP: %d small files of one directory from pyftpdlib on 127.0.0.1; medians of %d "
        "rounds.\n\n",
        files, repeat);
    std::printf("%-18s %8s %8s %10s %6s\n", "tool", "files", "seconds", "files/s", "exit");
    for (const Tool& tool : tools) {
        double seconds = Median(tool.seconds);
        std::printf("%-18s %8zu %8.3f %10.1f %6d\n", tool.name.c_str(), tool.fetched, seconds,
                    tool.fetched / seconds, tool.status);
    }
    std::printf("\ngtrx32 vs wget --recursive: speed x%.2f  (rounds: %s)\n", Median(ratios),
                each.c_str());
    return 0;
}
