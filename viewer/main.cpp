// gtxview: the viewer of Varox flat files, and the program's help viewer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "flatfile/flat_file_reader.h"
#include "viewer/headless_server.h"
#include "viewer/markdown_export.h"
#include "viewer/model_dump.h"
#include "viewer/search_command.h"
#include "viewer/viewer_app.h"

namespace {

// Goes to standard output for --help and to standard error after a usage error; an option added to
// main() or Search() needs its lines here.
constexpr char kUsage[] =
    "usage: gtxview [FILE...]\n"
    "       gtxview --dump FILE\n"
    "       gtxview --search FILE QUERY... [--json] [--limit N]\n"
    "       gtxview --index FILE\n"
    "       gtxview --export markdown FILE\n"
    "       gtxview --server-only\n"
    "\n"
    "Shows Varox flat files (infobases gathered by gtrx32): the contents of\n"
    "each file, its pages with their styles, links and images, a find in the\n"
    "page and a ranked search of the whole infobase. Without a file it opens\n"
    "the one read last, at the page it was left at.\n"
    "\n"
    "  --dump FILE     print the file's pages, headings, text and links as\n"
    "                  plain text and exit; faults go to standard error\n"
    "  --search FILE QUERY...\n"
    "                  print the pages that hold the query's words, best\n"
    "                  first: rank, title, heading, URL and a snippet with\n"
    "                  the words marked **so**; the words of QUERY are\n"
    "                  joined by spaces. Query syntax: words (all of them,\n"
    "                  letters of either case, accents aside), \"a phrase\",\n"
    "                  prefix*, AND, OR, NOT, ( ), and title:, heading:,\n"
    "                  url: or text: before a word or phrase\n"
    "  --json          with --search: one JSON object (query, total,\n"
    "                  milliseconds, hits with rank, page, title, url,\n"
    "                  heading, record, snippet and the marks' byte ranges)\n"
    "  --limit N       with --search: show at most N pages (default 10)\n"
    "  --index FILE    build the search index of FILE anew (FILE.index beside\n"
    "                  it, or under $XDG_CACHE_HOME/gatherix when its folder\n"
    "                  is read-only) and say how long it took; --search and\n"
    "                  the window build it themselves when it is missing or\n"
    "                  the file has changed\n"
    "  --export markdown FILE\n"
    "                  print the whole infobase as one Markdown document: a\n"
    "                  heading per page with its URL, its headings, lists,\n"
    "                  fenced code, tables, and links between its pages as\n"
    "                  links to anchors; faults go to standard error\n"
    "  --server-only   serve the program's help requests without windows,\n"
    "                  printing what would be shown, until interrupted\n"
    "  -varoxhelp      help mode, as the program starts the viewer: no window\n"
    "                  until a help request opens one, and the viewer ends\n"
    "                  with its last window (-multiinstance and -C<file> are\n"
    "                  accepted with it and change nothing)\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0, 1 when the file cannot be read or indexed, 2 for a usage\n"
    "error or a query that searches nothing.\n";

// Reads the infobase at path and prints it with print (--dump, --export),
// its faults on standard error. Returns the exit status.
int PrintInfobase(const std::string& path,
                  void (*print)(const gtrx::FlatFileModel&, std::ostream&)) {
    gtrx::Result<std::unique_ptr<gtrx::FlatFileModel>> read = gtrx::ReadInfobase(path);
    if (!read.ok()) {
        std::fprintf(stderr, "gtxview: %s\n", read.status().message().c_str());
        return 1;
    }
    std::unique_ptr<gtrx::FlatFileModel> model = std::move(read.value());
    // The faults listed here neither stop the printing nor change the exit status; they go to
    // standard error so that the document on standard output stays free of them.
    for (const gtrx::FlatFileProblem& problem : model->problems()) {
        std::fprintf(stderr, "gtxview: %s:%u: %s (%u %s)\n", path.c_str(), problem.firstLine,
                     problem.message.c_str(), problem.count, problem.count == 1 ? "time" : "times");
    }
    print(*model, std::cout);
    // Flushing first brings a failed write, such as one to a full disk, into the stream's state,
    // which then makes the status 1.
    std::cout.flush();
    return std::cout ? 0 : 1;
}

// Returns the status so that callers can report and leave in one statement.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "gtxview: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// gtxview --search FILE QUERY... [--json] [--limit N], options anywhere
// after FILE.
int Search(int argc, char** argv) {
    // The program name, --search, the file and at least one more argument make 4.
    if (argc < 4) {
        return UsageError("--search takes a file and a query");
    }
    gtrx::SearchOptions options;
    std::string query;
    // Starts behind the file at argv[2]. Options are picked out from between the words, so --limit
    // 5 sun --json moon searches for "sun moon".
    for (int i = 3; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--json") {
            options.json = true;
        } else if (argument == "--limit") {
            char* end = nullptr;
            // Without a following argument limit is 0, and the test below stops before it reads
            // through the null end. "abc" also gives 0, and "10x" gives 10 but leaves end at the
            // x, so both are refused.
            long limit = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : 0;
            if (limit <= 0 || *end != '\0') {
                return UsageError("--limit takes a number above 0");
            }
            options.limit = static_cast<size_t>(limit);
            // Steps over the number, which would otherwise become a word of the query.
            ++i;
        } else {
            // The shell has removed its own quotes by now, so a phrase needs quotes that survive
            // it, as in '"two words"'.
            query += (query.empty() ? "" : " ") + argument;
        }
    }
    // A command line with options but no words gets here with an empty query.
    return gtrx::SearchCommand(argv[2], query, options, std::cout, std::cerr);
}

}  // namespace

// Reads the arguments from left to right. An option that does one job returns its status from
// inside the loop; file names and -varoxhelp are only noted, and the window program starts once
// all arguments are read.
int main(int argc, char** argv) {
    std::vector<std::string> files;
    bool helpMode = false;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (argument == "--version") {
            std::printf("gtxview %s\n", GTRX_VERSION);
            return 0;
        }
        if (argument == "--dump") {
            // The place matters as well as the count: with -varoxhelp --dump argc is 3 too, but
            // argv[2] would be --dump itself.
            if (argc != 3 || i != 1) {
                return UsageError("--dump takes one file and nothing else");
            }
            return PrintInfobase(argv[2], gtrx::DumpInfobase);
        }
        if (argument == "--search") {
            // Search() expects the file at argv[2].
            if (i != 1) {
                return UsageError("--search comes first");
            }
            return Search(argc, argv);
        }
        if (argument == "--index") {
            if (argc != 3 || i != 1) {
                return UsageError("--index takes one file and nothing else");
            }
            return gtrx::IndexCommand(argv[2], std::cout, std::cerr);
        }
        if (argument == "--export") {
            // The count is tested first, so argv[2] is looked at only when it exists.
            if (argc != 4 || i != 1 || std::string(argv[2]) != "markdown") {
                return UsageError("--export takes the form markdown and one file");
            }
            return PrintInfobase(argv[3], gtrx::ExportMarkdown);
        }
        if (argument == "--server-only") {
            if (argc != 2) {
                return UsageError("--server-only takes nothing else");
            }
            return gtrx::RunHeadlessServer();
        }
        if (argument == "-varoxhelp") {
            helpMode = true;
        } else if (argument == "-multiinstance" || argument.starts_with("-C")) {
            // The help link's switches; this viewer has no use for them.
        } else if (argument.starts_with("-") && argument != "-") {
            // A lone - is not taken for an option and ends up among the files.
            return UsageError("unknown option " + argument);
        } else {
            files.push_back(argument);
        }
    }
    // Looked at only after the loop, so that the options that open no window work without a
    // display. An empty DISPLAY counts as none.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        return UsageError("no display to open windows on (see --dump and --server-only)");
    }
    // files may be empty here, in help mode or out of it.
    return gtrx::RunViewerApp(files, helpMode);
}
