// Converts local HTML (or plain-text) files into one flat file, as a run
// would convert them one after the other, and reports the conversion speed.
//
//   gtrx_convert_files [--type CONTENT-TYPE] [--browser PATH] -o FLAT FILE...
//
// Each file is document n (in argument order) with the URL
// file://localhost<absolute path>; links between the files become jump links.
// Prints "files bytes seconds MB/s peak-RSS-KB" on standard output.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "flatfile/file_sink.h"
#include "foundation/error.h"
#include "html/html_converter.h"
#include "tests/support/local_conversion_run.h"

namespace {

struct Options {
    std::string contentType = "text/html";
    std::string browser;
    std::string output;
    std::vector<std::string> files;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        bool hasValue = i + 1 < argc;
        if (argument == "--type" && hasValue) {
            options.contentType = argv[++i];
        } else if (argument == "--browser" && hasValue) {
            options.browser = argv[++i];
        } else if (argument == "-o" && hasValue) {
            options.output = argv[++i];
        } else if (argument.starts_with("-")) {
            return false;
        } else {
            options.files.push_back(std::filesystem::absolute(argument).string());
        }
    }
    return !options.output.empty() && !options.files.empty();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--type CONTENT-TYPE] [--browser PATH] -o FLAT FILE...\n",
                     argv[0]);
        return 2;
    }
    gtrx::ConversionOptions conversion;
    conversion.followLinks = false;
    conversion.browser = options.browser;
    gtrx::LocalConversionRun run;
    for (const std::string& file : options.files) {
        run.list("file://localhost" + file);
    }
    uint64_t bytesIn = 0;
    auto started = std::chrono::steady_clock::now();
    double seconds = 0;
    try {
        gtrx::FileSink flat(options.output);
        for (size_t i = 0; i < options.files.size(); ++i) {
            gtrx::DocumentToConvert document;
            document.contentType = options.contentType;
            document.path = options.files[i];
            document.url = "file://localhost" + options.files[i];
            document.fileName = std::filesystem::path(options.files[i]).filename().string();
            document.urlId = static_cast<uint32_t>(i + 1);
            document.fileIsRetrieved = false;
            gtrx::HtmlConverter converter(document, conversion, run, nullptr, &flat);
            converter.convert();
            bytesIn += std::filesystem::file_size(options.files[i]);
        }
        // The flat file's bytes handed to the system count; waiting for the
        // disk to take them (close syncs) measures the disk, not the converter.
        flat.flush();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        flat.close();
    } catch (const gtrx::Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%zu %llu %.6f %.2f %ld\n", options.files.size(),
                static_cast<unsigned long long>(bytesIn), seconds, bytesIn / seconds / 1e6,
                usage.ru_maxrss);
    return 0;
}
