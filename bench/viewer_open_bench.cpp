// Opening an infobase as gtxview does before it shows a window: reading the
// flat file and its object definitions, dividing it into pages and contents,
// and laying out the first page's paragraphs. Each file is opened in a fresh
// process, so that its memory is measured alone.
//
//   gtrx_viewer_open_bench FILE...
//
// Prints, per file, its size, the best of three opening times, and the
// process's peak and retained memory above what it used before opening, as
// multiples of the file's size.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "flatfile/flat_file_reader.h"
#include "flatfile/infobase_index.h"
#include "viewer/page_content.h"

namespace {

constexpr int kRuns = 3;

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long StatusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field + ":")) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return -1;
}

// Opens path once in this process and prints its figures.
int OpenOnce(const std::string& path) {
    long before = StatusKb("VmRSS");
    auto start = std::chrono::steady_clock::now();
    gtrx::Result<std::unique_ptr<gtrx::FlatFileModel>> read = gtrx::ReadInfobase(path);
    if (!read.ok()) {
        std::fprintf(stderr, "%s\n", read.status().message().c_str());
        return 1;
    }
    std::unique_ptr<gtrx::FlatFileModel> model = std::move(read.value());
    gtrx::InfobaseIndex index(*model);
    gtrx::PageContent first = gtrx::BuildPageContent(*model, index.pages().front());
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double peak = (StatusKb("VmHWM") - before) * 1024.0;
    double retained = (StatusKb("VmRSS") - before) * 1024.0;
    std::printf("%.3f %.0f %.0f %zu %zu %zu\n", seconds, peak, retained, model->records().size(),
                model->elements().size(), index.pages().size());
    if (first.paragraphs.empty()) {
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gtrx_viewer_open_bench FILE...\n");
        return 2;
    }
    std::printf("%-40s %9s %9s %12s %12s %9s %7s\n", "file", "MB", "open s", "peak MB",
                "retained MB", "elements", "pages");
    for (int i = 1; i < argc; ++i) {
        struct stat status {};
        if (stat(argv[i], &status) != 0) {
            std::perror(argv[i]);
            return 1;
        }
        double bytes = static_cast<double>(status.st_size);
        double best = 1e9, peak = 0, retained = 0;
        size_t records = 0, elements = 0, pages = 0;
        for (int run = 0; run < kRuns; ++run) {
            int pipeEnds[2];
            if (pipe(pipeEnds) != 0) {
                return 1;
            }
            std::fflush(stdout);  // the child must not write the parent's buffer again
            pid_t child = fork();
            if (child == 0) {
                dup2(pipeEnds[1], STDOUT_FILENO);
                int result = OpenOnce(argv[i]);
                std::fflush(stdout);
                _exit(result);
            }
            close(pipeEnds[1]);
            char line[256] = {};
            ssize_t got = read(pipeEnds[0], line, sizeof line - 1);
            close(pipeEnds[0]);
            int exitStatus = 0;
            waitpid(child, &exitStatus, 0);
            double seconds, runPeak, runRetained;
            if (got <= 0 || exitStatus != 0 ||
                std::sscanf(line, "%lf %lf %lf %zu %zu %zu", &seconds, &runPeak, &runRetained,
                            &records, &elements, &pages) != 6) {
                return 1;
            }
            if (seconds < best) {
                best = seconds;
                peak = runPeak;
                retained = runRetained;
            }
        }
        std::string name = argv[i];
        name = name.substr(name.rfind('/') + 1);
        std::printf("%-40s %9.1f %9.3f %6.1f (%.2fx) %6.1f (%.2fx) %9zu %7zu\n", name.c_str(),
                    bytes / 1e6, best, peak / 1e6, peak / bytes, retained / 1e6, retained / bytes,
                    elements, pages);
    }
    return 0;
}
