// Feeds arbitrary bytes to the converter as a retrieved document and checks
// that the flat file it writes is well-formed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

#include "html/html_converter.h"
#include "tests/flatfile/string_sink.h"
#include "tests/html/flat_file_syntax.h"
#include "tests/support/local_conversion_run.h"

namespace {

// A folder of this process's own: the converter places image files beside
// the destination, and they are cleared out after each input.
const std::string& WorkFolder() {
    static const std::string folder = [] {
        const char* dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/gtrx-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::abort();
        }
        return pattern;
    }();
    return folder;
}

void RemoveImageFiles() {
    for (const auto& entry : std::filesystem::directory_iterator(WorkFolder())) {
        std::filesystem::remove(entry.path());
    }
}

}  // namespace

// The first two bytes pick the content type (with its character set) and
// the options; the rest is the document, read from memory.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    static const char* const kTypes[] = {
        "text/html",
        "text/plain",
        "application/x-unknown",
        "text/html; charset=utf-8",
        "text/html; charset=iso-8859-1",
        "text/html; charset=utf-16le",
        "text/plain; charset=utf-16be",
        "text/html; charset=shift_jis",
    };
    uint8_t choice = data[0];
    gtrx::DocumentToConvert document;
    document.contentType = kTypes[data[1] % std::size(kTypes)];
    document.url = "http://h/dir/page.html";
    document.fileName = "page.html";
    document.urlId = 1;
    document.level = choice >> 4;
    document.bytes = std::string_view(reinterpret_cast<const char*>(data + 2), size - 2);

    gtrx::ConversionOptions options;
    // Image file names are reserved (and released) in the work folder.
    options.imageDirectory = WorkFolder() + "/";
    options.followLinks = (choice >> 2) & 1;
    options.browser = (choice & 8) ? "/usr/bin/browser" : "";
    gtrx::LocalConversionRun run;
    run.list("http://h/dir/page.html");
    gtrx::test::StringSink definitions;
    gtrx::test::StringSink flat;
    gtrx::HtmlConverter converter(document, options, run, &definitions, &flat);
    converter.convert();
    RemoveImageFiles();

    std::string error = gtrx::test::FlatFileSyntaxError(flat.bytes());
    if (!error.empty()) {
        std::fprintf(stderr, "malformed flat file: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}
