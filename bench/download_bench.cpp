// Download speed of libtrovel32.so against curl, from a local nginx: one
// 100 MB file, 1,000 small files and the 100 MB file over https (a
// certificate of a CA made for the run), each through the library (bound as
// the program binds it, one session for all downloads of a round) and
// through curl (one process for all small files), both speaking HTTP/1.1 and
// keeping their connection, in several rounds. Prints MB/s, files/s and the
// library-to-curl ratios.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/tool_run.h"
#include "binding/trovel_binding.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"

namespace {

using Clock = std::chrono::steady_clock;
using gtrx::bench::Median;

constexpr size_t kBigFileBytes = 100u << 20;
constexpr int kSmallFiles = 1000;
constexpr size_t kSmallFileBytes = 4096;
// The machine may be shared: alternating rounds keep a passing load from
// falling on one side only.
constexpr int kRounds = 5;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void WriteDocuments(const gtrx::test::TempDir& root) {
    std::ofstream big(root.file("big.bin"), std::ios::binary);
    std::string block(1 << 20, 'b');
    for (size_t written = 0; written < kBigFileBytes; written += block.size()) {
        big.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    std::string small(kSmallFileBytes, 's');
    for (int i = 0; i < kSmallFiles; ++i) {
        std::ofstream(root.file("s" + std::to_string(i) + ".html"), std::ios::binary) << small;
    }
}

// The library as the program binds it, and the session its downloads share.
struct Library {
    const gtrx::NetLibraryEntryPoints& trovel;
    TrovelSession* session;
};

bool LibraryFetch(const Library& library, const std::string& url, const std::string& target) {
    FetchRecord record{};
    snprintf(record.resultFile, sizeof record.resultFile, "%s", target.c_str());
    TrovelRequest request{};
    request.url = url.c_str();
    TrovelResponse response{};
    return library.trovel.TrovelSessionFetch(library.session, &request, &record, &response) == 1 &&
           std::filesystem::file_size(target) > 0;
}

bool Curl(const std::string& arguments) {
    std::string command = "curl --silent --show-error --fail --http1.1 " + arguments;
    return system(command.c_str()) == 0;
}

void Fail(const std::string& what) {
    fprintf(stderr, "%s failed\n", what.c_str());
    exit(1);
}

// Seconds for one download of the big file at url into a fresh directory.
double LibraryBigFile(const Library& trovel, const std::string& url) {
    gtrx::test::TempDir out;
    auto start = Clock::now();
    if (!LibraryFetch(trovel, url, out.file("big.bin")) ||
        std::filesystem::file_size(out.file("big.bin")) != kBigFileBytes) {
        Fail("library: " + url);
    }
    return SecondsSince(start);
}

double CurlBigFile(const std::string& url, const std::string& extraArguments = "") {
    gtrx::test::TempDir out;
    auto start = Clock::now();
    if (!Curl(extraArguments + "-o " + out.file("big.bin") + " " + url)) {
        Fail("curl: " + url);
    }
    return SecondsSince(start);
}

std::string SmallFileName(int i) {
    return "s" + std::to_string(i) + ".html";
}

double LibrarySmallFiles(const Library& trovel, const std::string& base) {
    gtrx::test::TempDir out;
    auto start = Clock::now();
    for (int i = 0; i < kSmallFiles; ++i) {
        if (!LibraryFetch(trovel, base + "/" + SmallFileName(i), out.file(SmallFileName(i)))) {
            Fail("library: " + SmallFileName(i));
        }
    }
    return SecondsSince(start);
}

// curl in one process for all files, keeping its connection as the library.
double CurlSmallFiles(const std::string& base) {
    gtrx::test::TempDir out;
    std::ofstream config(out.file("urls.conf"));
    for (int i = 0; i < kSmallFiles; ++i) {
        config << "url = \"" << base << "/" << SmallFileName(i) << "\"\noutput = \""
               << out.file(SmallFileName(i)) << "\"\n";
    }
    config.close();
    auto start = Clock::now();
    if (!Curl("--config " + out.file("urls.conf"))) {
        Fail("curl: small files");
    }
    return SecondsSince(start);
}

// Seconds per round of one figure, for the library and for curl.
struct Figure {
    const char* name;
    double units;  // MB or files per download
    const char* perSecond;
    std::vector<double> library;
    std::vector<double> curl;
};

// Speeds are medians over the rounds; the ratio is the median of each
// round's ratio, whose library and curl runs lie close together in time.
void Print(const Figure& figure) {
    std::vector<double> ratios;
    std::string each;
    for (size_t i = 0; i < figure.library.size(); ++i) {
        ratios.push_back(figure.curl[i] / figure.library[i]);
        char text[16];
        snprintf(text, sizeof text, "%s%.2f", i ? " " : "", ratios.back());
        each += text;
    }
    printf("%-14s %9.1f %-8s %9.1f %-8s %5.2f x  (rounds: %s)\n", figure.name,
           figure.units / Median(figure.library), figure.perSecond,
           figure.units / Median(figure.curl), figure.perSecond, Median(ratios), each.c_str());
}

}  // namespace

int main() {
    gtrx::TrovelBinding binding;
    if (binding.bind() != gtrx::TrovelBinding::Result::kBound) {
        fprintf(stderr, "cannot bind libtrovel32.so: %s\n", binding.problem().c_str());
        return 1;
    }
    const gtrx::NetLibraryEntryPoints& entryPoints = binding.entryPoints();
    entryPoints.StartupTrovel();
    entryPoints.SetUserAgent("Varox_Gatherix");
    Library trovel{entryPoints, entryPoints.TrovelOpenSession()};

    gtrx::test::TempDir root;
    WriteDocuments(root);
    gtrx::test::NginxServer nginx(root.path());
    gtrx::test::NginxServer secure(root.path(), "", &gtrx::test::Certificates().valid);
    entryPoints.SetCAFile(gtrx::test::Certificates().caFile.c_str());
    std::string bigUrl = nginx.baseUrl() + "/big.bin";
    std::string secureUrl = "https://localhost:" + std::to_string(secure.port()) + "/big.bin";
    std::string caArgument = "--cacert " + gtrx::test::Certificates().caFile + " ";

    Figure big{"100 MB file", kBigFileBytes / 1e6, "MB/s", {}, {}};
    Figure small{"1000 x 4 KB", static_cast<double>(kSmallFiles), "files/s", {}, {}};
    Figure https{"https 100 MB", kBigFileBytes / 1e6, "MB/s", {}, {}};
    for (int round = 0; round < kRounds; ++round) {
        big.library.push_back(LibraryBigFile(trovel, bigUrl));
        big.curl.push_back(CurlBigFile(bigUrl));
        small.library.push_back(LibrarySmallFiles(trovel, nginx.baseUrl()));
        small.curl.push_back(CurlSmallFiles(nginx.baseUrl()));
        https.library.push_back(LibraryBigFile(trovel, secureUrl));
        https.curl.push_back(CurlBigFile(secureUrl, caArgument));
    }

    printf(
        "downloads from local nginx through libtrovel32.so and curl, both HTTP/1.1 with\n"
        "kept connections,\n"
        "%d rounds, library and curl in turn; medians, ratio = library speed / curl's\n\n",
        kRounds);
    printf("%-14s %-18s %-18s %s\n", "", "library", "curl", "ratio");
    for (const Figure* figure : {&big, &small, &https}) {
        Print(*figure);
    }
    entryPoints.TrovelCloseSession(trovel.session);
    entryPoints.ShutdownTrovel();
    return 0;
}
