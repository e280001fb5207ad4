// gtrx32's start-up and command line, run on local files: the network
// library, usage errors, stored settings as defaults, the destination.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/gtrx_process.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

namespace fs = std::filesystem;

// Checks the command line by running the real program on two small pages that link to each other,
// then reading its exit status, its output and the files it leaves. Each test gets its own
// directory, filled by the constructor before the test body runs. The log is found there only when
// a run is pointed at run.log, by --log or by a stored setting.
class CommandLineTest : public ::testing::Test {
  protected:
    CommandLineTest() {
        WriteFile(
            dir_.file("a.html"),
            "<TITLE>A</TITLE><A HREF=\"b.html\">B</A> <A HREF=\"http://127.0.0.1:9/x\">away</A>");
        WriteFile(dir_.file("b.html"), "<TITLE>B</TITLE><A HREF=\"a.html\">back</A>");
    }
    std::string start() const { return "file://" + dir_.file("a.html"); }
    // Reads the file anew at each call, so it shows the state after the latest run.
    std::string log() const { return ReadFile(dir_.file("run.log")); }

    TempDir dir_;
};

TEST_F(CommandLineTest, LocalFilesLinkToLocalFiles) {
    GtrxResult result =
        RunGtrx({"--url", start(), "--dest", dir_.file("out"), "--log", dir_.file("run.log")});
    EXPECT_EQ(result.status, 0) << result.output;
    // The default extension is added; the files of the run sit beside it.
    std::string flat = ReadFile(dir_.file("out.vff"));
    // Pages are numbered in the order they are gathered: a.html is 00001 and b.html 00002, so each
    // link must have become a jump to the other's number.
    EXPECT_NE(flat.find("<JL:Jump,\"00002#\">B"), std::string::npos) << flat;
    EXPECT_NE(flat.find("<JL:Jump,\"00001#\">back"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir_.file("out.DEF")));
    // Log lines end in CR LF, and the match includes that ending.
    EXPECT_NE(log().find("Warning:  Out of retrieval bounds URL \"http://127.0.0.1:9/x\"\r\n"),
              std::string::npos);
    // The user's own files are never deleted.
    EXPECT_TRUE(fs::exists(dir_.file("a.html")));
    EXPECT_TRUE(fs::exists(dir_.file("b.html")));
}

TEST_F(CommandLineTest, StoredSettingsAreDefaultsThatOptionsOverride) {
    TempDir config;
    fs::create_directories(config.file("Varox"));
    std::string store = config.file("Varox/WWWGatherix.conf");
    // Neither run below passes --log, so log() finds something only if the stored logfile is
    // honoured.
    WriteFile(store, "max_docs=1\nlogfile=" + dir_.file("run.log") + "\n");
    GtrxResult stored =
        RunGtrx({"--url", start(), "--dest", dir_.file("one.vff")}, kGtrxProgram, config.path());
    // Stopping at the document limit still counts as success: a.html uses up the limit of 1 and
    // b.html is left out.
    EXPECT_EQ(stored.status, 0) << stored.output;
    EXPECT_NE(log().find("Max docs exceeded"), std::string::npos) << log();
    EXPECT_NE(stored.output.find("Information: Retrieval terminated early.  Maximum # of "
                                 "documents (1)  has been reached."),
              std::string::npos)
        << stored.output;

    GtrxResult overridden =
        RunGtrx({"--url", start(), "--dest", dir_.file("two.vff"), "--max-docs", "5"}, kGtrxProgram,
                config.path());
    EXPECT_EQ(overridden.status, 0) << overridden.output;
    // A total of 2 is impossible under the stored limit of 1, so it proves that --max-docs 5 won,
    // while the log's place still came from the store.
    EXPECT_NE(log().find("Total URLs successfully retrieved:  2"), std::string::npos);
    // Nothing was saved.
    EXPECT_EQ(ReadFile(store), "max_docs=1\nlogfile=" + dir_.file("run.log") + "\n");
}

TEST_F(CommandLineTest, ProblemsBeforeTheRunStopIt) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    // The name has an extension already, so it is expected back unchanged in the message, unlike
    // "out" in the first test, which became out.vff.
    fs::create_directories(dir_.file("folder.d"));
    // Status 2 covers unusable arguments, 1 a project file that cannot be opened, and 3 a log that
    // cannot be written. On Linux /dev/full opens normally but fails each write for lack of space,
    // which reaches the write error and not the open error.
    const Case cases[] = {
        {{"--url", start()}, 2, "gtrx32: --dest is required\nusage: gtrx32 "},
        {{"--url", start(), "--dest", "x", "--depth", "300"}, 2, "Maximum depth is 250"},
        {{"--url", "nowhere", "--dest", dir_.file("x")},
         2,
         "Error: Encountered invalid URL:  nowhere\n"},
        {{"--url", start(), "--dest", dir_.file("folder.d")},
         2,
         "Error: \"" + dir_.file("folder.d") + "\" is a directory\n"},
        {{"--project", dir_.file("missing.prj"), "--dest", dir_.file("p.vff")},
         1,
         "Error: Could not open file:   " + dir_.file("missing.prj") +
             " (No such file or directory)\n"},
        {{"--url", start(), "--dest", dir_.file("l.vff"), "--log", "/dev/full"},
         3,
         "Error: Cannot write to file: /dev/full (No space left on device)\n"},
        {{}, 2, "give either --url or --project"},
    };
    for (const Case& c : cases) {
        GtrxResult result = RunGtrx(c.arguments);
        EXPECT_EQ(result.status, c.status) << result.output;
        // Shown once, whether the run reported it or the front-end did.
        size_t at = result.output.find(c.message);
        EXPECT_NE(at, std::string::npos) << result.output;
        // Searching from one past the first match finds a repeat. If there was no match, npos + 1
        // wraps to 0 and this search simply fails to find it again.
        EXPECT_EQ(result.output.find(c.message, at + 1), std::string::npos) << result.output;
    }
    GtrxResult help = RunGtrx({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.output.starts_with("usage: gtrx32 (--url URL | --project FILE) --dest FILE"));
    GtrxResult version = RunGtrx({"--version"});
    // Compares the whole output, so any extra line printed beside the version fails the test.
    EXPECT_EQ(version.output, "gtrx32 1.0\n");
}

// An attended run asks on standard input: whether to replace the
// destination, and at the end whether to list the failed URL (the link to a
// missing file) in a project file.
TEST_F(CommandLineTest, AttendedRunTakesItsAnswersFromStandardInput) {
    // Replaces the fixture's page before any run, since the second question needs a URL that
    // fails.
    WriteFile(dir_.file("b.html"), "<TITLE>B</TITLE><A HREF=\"gone.html\">gone</A>");
    // "n" leaves the old file and ends with status 1, with no second answer needed. Once
    // replacement is accepted the status is 4 for either second answer, because the link failed in
    // both runs. The last case also shows that "yes" and a capital "Y" are accepted.
    struct Case {
        std::string answers;
        int status;
        bool replaced;
        bool projectFile;
    } cases[] = {
        {"n\n", 1, false, false},
        {"y\nn\n", 4, true, false},
        {"yes\nY\n", 4, true, true},
    };
    for (const Case& c : cases) {
        // A fresh directory per case, as an accepted replacement would otherwise carry over into
        // the next one.
        TempDir out;
        WriteFile(out.file("web.vff"), "old");
        GtrxResult result = RunGtrx({"--url", start(), "--dest", out.file("web.vff"), "--attend"},
                                    kGtrxProgram, "", c.answers);
        EXPECT_EQ(result.status, c.status) << c.answers << result.output;
        EXPECT_NE(result.output.find("Warning: " + out.file("web.vff") +
                                     " exists. Do you want to replace it? [y/N] "),
                  std::string::npos)
            << result.output;
        // Any content other than "old" counts as replaced.
        EXPECT_EQ(ReadFile(out.file("web.vff")) != "old", c.replaced) << c.answers;
        EXPECT_EQ(result.output.find("Generated project file") != std::string::npos, c.projectFile)
            << result.output;
    }
}

// The program's copy finds, in its own directory, a library that lacks the
// network library's entry points.
TEST_F(CommandLineTest, WithoutTheNetworkLibraryNothingStarts) {
    TempDir program;
    CopyBuiltFiles(program.path(), {"gtrx32", "libgtrx_platform.so"});
    // A genuine shared library under the expected name can be loaded, so the failure comes from
    // the missing entry points and not from a missing file.
    fs::copy_file(GTRX_BIN_DIR "/libgtrx_platform.so", program.file("libtrovel32.so"));
    GtrxResult result =
        RunGtrx({"--url", start(), "--dest", dir_.file("out.vff")}, program.file("gtrx32"));
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.output.starts_with("Error: Could not load trovel32.dll.\n"))
        << result.output;
    // The failure must come before the destination is created.
    EXPECT_FALSE(fs::exists(dir_.file("out.vff")));
}

// Without arguments, a copy without the windows' module beside it says why
// it cannot open them, then prints its usage.
TEST_F(CommandLineTest, WithoutTheWindowsModuleTheUsageSaysWhy) {
    TempDir program;
    CopyBuiltFiles(program.path(), {"gtrx32", "libgtrx_platform.so"});
    GtrxResult result = RunGtrx({}, program.file("gtrx32"));
    EXPECT_EQ(result.status, 2);
    // The reason has to come first in the output; the usage text may follow anywhere after it.
    EXPECT_TRUE(result.output.starts_with("gtrx32: no windows: ")) << result.output;
    EXPECT_NE(result.output.find("libgtrx_fltk.so"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("usage: gtrx32 "), std::string::npos) << result.output;
}

}  // namespace
}  // namespace gtrx::test
