// Download speed of libtrovel32.so against curl, from a local nginx: one
// 100 MB file and 1,000 small files, each through the library (bound as the
// program binds it) and through curl (HTTP/1.0, one process for all small
// files), then the 100 MB file over https (a certificate of a CA made for the
// run). Prints MB/s, files/s and the library-to-curl ratios.
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"
#include "ui/trovel_binding.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kBigFileBytes = 100u << 20;
constexpr int kSmallFiles = 1000;
constexpr size_t kSmallFileBytes = 4096;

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

bool LibraryFetch(const gtrx::NetLibraryEntryPoints& trovel, const std::string& url,
                  const std::string& target) {
    FetchRecord record{};
    snprintf(record.resultFile, sizeof record.resultFile, "%s", target.c_str());
    return trovel.GoGetThisURL(url.c_str(), &record) == 1 && std::filesystem::file_size(target) > 0;
}

bool Curl(const std::string& arguments) {
    std::string command = "curl --silent --show-error --fail --http1.0 " + arguments;
    return system(command.c_str()) == 0;
}

struct Figures {
    double bigSeconds;
    double smallSeconds;
};

Figures MeasureLibrary(const gtrx::NetLibraryEntryPoints& trovel, const std::string& base,
                       const gtrx::test::TempDir& out) {
    Figures figures{};
    auto start = Clock::now();
    if (!LibraryFetch(trovel, base + "/big.bin", out.file("big.bin")) ||
        std::filesystem::file_size(out.file("big.bin")) != kBigFileBytes) {
        fprintf(stderr, "library: big file failed\n");
        exit(1);
    }
    figures.bigSeconds = SecondsSince(start);
    start = Clock::now();
    for (int i = 0; i < kSmallFiles; ++i) {
        std::string name = "s" + std::to_string(i) + ".html";
        if (!LibraryFetch(trovel, base + "/" + name, out.file(name))) {
            fprintf(stderr, "library: %s failed\n", name.c_str());
            exit(1);
        }
    }
    figures.smallSeconds = SecondsSince(start);
    return figures;
}

Figures MeasureCurl(const std::string& base, const gtrx::test::TempDir& out) {
    Figures figures{};
    auto start = Clock::now();
    if (!Curl("-o " + out.file("big.bin") + " " + base + "/big.bin")) {
        exit(1);
    }
    figures.bigSeconds = SecondsSince(start);
    std::ofstream config(out.file("urls.conf"));
    for (int i = 0; i < kSmallFiles; ++i) {
        std::string name = "s" + std::to_string(i) + ".html";
        config << "url = \"" << base << "/" << name << "\"\noutput = \"" << out.file(name)
               << "\"\n";
    }
    config.close();
    start = Clock::now();
    if (!Curl("--config " + out.file("urls.conf"))) {
        exit(1);
    }
    figures.smallSeconds = SecondsSince(start);
    return figures;
}

struct SecureFigures {
    double librarySeconds;
    double curlSeconds;
};

// Downloads the big file from an https url through the library and curl.
SecureFigures MeasureSecureBigFile(const gtrx::NetLibraryEntryPoints& trovel,
                                   const std::string& url) {
    gtrx::test::TempDir out;
    SecureFigures figures{};
    auto start = Clock::now();
    if (!LibraryFetch(trovel, url, out.file("big.bin")) ||
        std::filesystem::file_size(out.file("big.bin")) != kBigFileBytes) {
        fprintf(stderr, "library: big file over https failed\n");
        exit(1);
    }
    figures.librarySeconds = SecondsSince(start);
    start = Clock::now();
    if (!Curl("--cacert " + gtrx::test::Certificates().caFile + " -o " + out.file("curl.bin") +
              " " + url)) {
        exit(1);
    }
    figures.curlSeconds = SecondsSince(start);
    return figures;
}

void Print(const char* who, const Figures& figures) {
    printf("%-8s %10.1f MB/s %10.0f files/s\n", who, kBigFileBytes / 1e6 / figures.bigSeconds,
           kSmallFiles / figures.smallSeconds);
}

}  // namespace

int main() {
    gtrx::TrovelBinding binding;
    if (binding.bind() != gtrx::TrovelBinding::Result::kBound) {
        fprintf(stderr, "cannot bind libtrovel32.so: %s\n", binding.problem().c_str());
        return 1;
    }
    const gtrx::NetLibraryEntryPoints& trovel = binding.entryPoints();
    trovel.StartupTrovel();
    trovel.SetUserAgent("Varox_Gatherix");

    gtrx::test::TempDir root;
    WriteDocuments(root);
    gtrx::test::NginxServer nginx(root.path());

    Figures library;
    Figures curl;
    {
        gtrx::test::TempDir out;
        library = MeasureLibrary(trovel, nginx.baseUrl(), out);
    }
    {
        gtrx::test::TempDir out;
        curl = MeasureCurl(nginx.baseUrl(), out);
    }
    printf("download of one 100 MB file and %d files of %zu bytes from local nginx\n", kSmallFiles,
           kSmallFileBytes);
    Print("library", library);
    Print("curl", curl);
    printf("%-8s %10.2f x    %10.2f x\n", "ratio", curl.bigSeconds / library.bigSeconds,
           curl.smallSeconds / library.smallSeconds);

    gtrx::test::NginxServer secure(root.path(), "", &gtrx::test::Certificates().valid);
    trovel.SetCAFile(gtrx::test::Certificates().caFile.c_str());
    SecureFigures https = MeasureSecureBigFile(
        trovel, "https://localhost:" + std::to_string(secure.port()) + "/big.bin");
    printf("\nhttps download of one 100 MB file from local nginx\n");
    printf("%-8s %10.1f MB/s\n", "library", kBigFileBytes / 1e6 / https.librarySeconds);
    printf("%-8s %10.1f MB/s\n", "curl", kBigFileBytes / 1e6 / https.curlSeconds);
    printf("%-8s %10.2f x\n", "ratio", https.curlSeconds / https.librarySeconds);
    trovel.ShutdownTrovel();
    return 0;
}
