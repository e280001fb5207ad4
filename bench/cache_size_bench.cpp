// Stores every HTML file of a folder (default: Debian's Python 3.11 manual,
// bench/install-docs-bench-deps installs it) in a fetch cache, as a gather of
// those pages would, and prints what the cache file takes against the HTML
// bytes, against the bodies compressed one by one without SQLite around them,
// and how long storing and reading back take against writing and reading the
// same files plainly (a mirror such as wget's), each in the same run.
//
//   gtrx_cache_size_bench [FOLDER]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cache/body_compression.h"
#include "cache/fetch_cache.h"

namespace fs = std::filesystem;
using gtrx::CachedResponse;
using gtrx::FetchCache;

namespace {

// The url is the key a body is stored and looked up under. Bodies stay in memory so that the timed
// loops never read the source folder and can compare what comes back byte for byte.
struct Page {
    std::string url;
    std::string body;
};

// Directory iteration has no specified order, so the paths are sorted to store the pages in the
// same order on each run. A folder that cannot be opened makes the iterator throw.
std::vector<Page> ReadPages(const fs::path& folder) {
    std::vector<fs::path> paths;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".html") {
            paths.push_back(entry.path());
        }
    }
    std::sort(paths.begin(), paths.end());
    std::vector<Page> pages;
    for (const fs::path& path : paths) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        // An empty file inserts nothing and sets failbit on bytes, but str() still returns an
        // empty string, so the page is kept with an empty body.
        bytes << in.rdbuf();
        pages.push_back({"http://127.0.0.1/" + fs::relative(path, folder).string(), bytes.str()});
    }
    return pages;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Fills in the headers a server would send, so that the cache file's size includes metadata for
// each page. The size in the etag makes it vary: a body of 5120 bytes gets "65a3f1c2-5120", quotes
// included. The caller passes the page's index as at, not a clock time.
CachedResponse ResponseFor(const Page& page, int64_t at) {
    CachedResponse response;
    response.url = page.url;
    response.finalUrl = page.url;
    response.status = 200;
    response.etag = "\"65a3f1c2-" + std::to_string(page.body.size()) + "\"";
    response.lastModified = "Sun, 14 Jan 2024 12:00:00 GMT";
    response.contentType = "text/html";
    response.charset = "utf-8";
    response.fetchedAt = at;
    return response;
}

// Seconds to store every page in a new cache at path, or -1.
double StoreAll(const std::string& path, const std::vector<Page>& pages) {
    auto start = std::chrono::steady_clock::now();
    // The braces make the 1 a 64-bit value before the shift, which would overflow an int. ReadAll
    // opens the same path with the same arguments.
    FetchCache::Opened opened = FetchCache::Open(path, "/bench/python.vff", uint64_t{1} << 40);
    if (!opened.cache || !opened.cache->beginRun("bench").ok()) {
        std::fprintf(stderr, "%s\n", opened.status.message().c_str());
        return -1;
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        if (!opened.cache->store(ResponseFor(pages[i], static_cast<int64_t>(i)), pages[i].body)
                 .ok()) {
            return -1;
        }
    }
    opened.cache->finishRun();
    // Reset before the clock is read, so the cost of closing counts as storing, and before main
    // asks for the file's size.
    opened.cache.reset();  // closing folds the WAL in
    return SecondsSince(start);
}

// Seconds to open the cache (its check included) and read every body back.
double ReadAll(const std::string& path, const std::vector<Page>& pages, double* openSeconds) {
    // This one start serves both figures, so the returned time contains *openSeconds.
    auto start = std::chrono::steady_clock::now();
    FetchCache::Opened opened = FetchCache::Open(path, "/bench/python.vff", uint64_t{1} << 40);
    *openSeconds = SecondsSince(start);
    std::string body;
    for (const Page& page : pages) {
        // A failed open is noticed only inside this loop, on its first pass, which is why pages
        // must not be empty; main has ruled that out.
        if (!opened.cache || !opened.cache->body(gtrx::CacheKind::Document, page.url, &body).ok() ||
            body != page.body) {
            return -1;
        }
    }
    return SecondsSince(start);
}

// Names the files by index, so the folder must exist but needs no subfolders, and ReadMirror must
// be given the same pages in the same order.
double WriteMirror(const fs::path& folder, const std::vector<Page>& pages) {
    auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < pages.size(); ++i) {
        // The temporary stream is closed at the end of the statement, so each file's flush and
        // close fall within the measured time.
        std::ofstream(folder / std::to_string(i), std::ios::binary) << pages[i].body;
    }
    return SecondsSince(start);
}

// Compares each file with its page as ReadAll does, so both sides of the ratio pay for the
// comparison.
double ReadMirror(const fs::path& folder, const std::vector<Page>& pages) {
    auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < pages.size(); ++i) {
        std::ifstream in(folder / std::to_string(i), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (bytes.str() != pages[i].body) {
            return -1;
        }
    }
    return SecondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    fs::path folder = argc > 1 ? argv[1] : "/usr/share/doc/python3.11/html";
    std::vector<Page> pages = ReadPages(folder);
    if (pages.empty()) {
        std::fprintf(stderr, "no HTML files in %s\n", folder.c_str());
        return 1;
    }
    uint64_t html = 0;
    uint64_t compressed = 0;
    for (const Page& page : pages) {
        html += page.body.size();
        // Done outside the timed functions; only the size is kept.
        compressed += gtrx::CompressBody(page.body).size();
    }
    // The process id keeps simultaneous runs out of each other's folders.
    fs::path scratch = fs::temp_directory_path() / ("gtrx-cache-bench-" + std::to_string(getpid()));
    fs::create_directories(scratch / "mirror");
    std::string path = (scratch / "python.vff.cache").string();
    double store = StoreAll(path, pages);
    double open = 0;
    // After a failed store neither the read nor file_size is tried, since file_size throws when
    // there is no file.
    double read = store < 0 ? -1 : ReadAll(path, pages, &open);
    uint64_t file = store < 0 ? 0 : fs::file_size(path);
    double write = WriteMirror(scratch / "mirror", pages);
    double readPlain = ReadMirror(scratch / "mirror", pages);
    // Removed before the results are checked, so a failed round trip leaves no scratch folder
    // behind either.
    fs::remove_all(scratch);
    if (store < 0 || read < 0 || readPlain < 0) {
        std::fprintf(stderr, "the round trip failed\n");
        return 1;
    }
    std::printf("pages                    %zu, %.1f MB of HTML\n", pages.size(), html / 1e6);
    std::printf("cache file               %.2f MB  %.3f x the HTML\n", file / 1e6,
                static_cast<double>(file) / html);
    // The last figure is what the database adds: 3.3 MB of cache over 3.0 MB of compressed bodies
    // prints 1.100, a tenth more.
    std::printf("bodies compressed alone  %.2f MB  %.3f x the HTML (cache / them: %.3f)\n",
                compressed / 1e6, static_cast<double>(compressed) / html,
                static_cast<double>(file) / compressed);
    // Above 1 the cache is slower: 2 s against 0.5 s prints 4.0 x.
    std::printf("storing                  %.2f s   %.1f x writing the files plainly (%.3f s)\n",
                store, store / write, write);
    std::printf("opening (with its check) %.3f s\n", open);
    std::printf("opening and reading back %.2f s   %.1f x reading the files plainly (%.3f s)\n",
                read, read / readPlain, readPlain);
    return 0;
}
