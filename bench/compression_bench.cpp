// Bytes received for every HTML file of Debian's Python 3.11 documentation
// from a local nginx with gzip on (its defaults), fetched through
// libtrovel32.so on one session, against the files' own sizes; each file is
// checked to come out as it is on disk. Prints the files, both sizes and
// their ratio.
//
//   gtrx_compression_bench [DOCS]   (default /usr/share/doc/python3.11/html)
#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "binding/trovel_binding.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> HtmlFiles(const std::string& docs) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(docs)) {
        if (entry.is_regular_file() && entry.path().extension() == ".html") {
            files.push_back(fs::relative(entry.path(), docs).string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The body bytes nginx logged, over its first lines lines.
uint64_t LoggedBodyBytes(const gtrx::test::NginxServer& nginx, size_t lines) {
    std::istringstream log(nginx.awaitAccessLog(lines));
    uint64_t total = 0;
    for (std::string line; std::getline(log, line);) {
        std::istringstream fields(line);
        std::string time, method, uri, status;
        uint64_t bytes = 0;
        fields >> time >> method >> uri >> status >> bytes;
        total += bytes;
    }
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    std::string docs = argc > 1 ? argv[1] : "/usr/share/doc/python3.11/html";
    gtrx::TrovelBinding binding;
    if (binding.bind() != gtrx::TrovelBinding::Result::kBound) {
        fprintf(stderr, "cannot bind libtrovel32.so: %s\n", binding.problem().c_str());
        return 1;
    }
    const gtrx::NetLibraryEntryPoints& trovel = binding.entryPoints();
    trovel.StartupTrovel();
    TrovelSession* session = trovel.TrovelOpenSession();

    std::vector<std::string> files = HtmlFiles(docs);
    gtrx::test::NginxServer nginx(docs, "gzip on;");
    gtrx::test::TempDir out;
    uint64_t original = 0;
    for (const std::string& file : files) {
        std::string url = nginx.baseUrl() + "/" + file;
        FetchRecord record{};
        snprintf(record.resultFile, sizeof record.resultFile, "%s", out.file("page").c_str());
        TrovelRequest request{};
        request.url = url.c_str();
        TrovelResponse response{};
        std::string path = docs + "/" + file;
        if (trovel.TrovelSessionFetch(session, &request, &record, &response) != 1 ||
            gtrx::test::ReadFile(record.resultFile) != gtrx::test::ReadFile(path)) {
            fprintf(stderr, "%s did not come out as it is\n", url.c_str());
            return 1;
        }
        original += fs::file_size(path);
    }
    uint64_t received = LoggedBodyBytes(nginx, files.size());
    printf("%zu HTML files of %s from nginx with gzip on, through one session:\n", files.size(),
           docs.c_str());
    printf("uncompressed %.1f MB, received %.1f MB: x%.3f\n", original / 1e6, received / 1e6,
           static_cast<double>(received) / original);
    trovel.TrovelCloseSession(session);
    trovel.ShutdownTrovel();
    return 0;
}
