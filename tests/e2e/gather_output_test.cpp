// gtrx32's output files and exit statuses, run on local files (and on peers
// that never answer): a full disk, the previous output kept until a run has
// something to replace it with, the statuses and what standard error says.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "tests/e2e/gtrx_process.h"
#include "tests/support/full_disk.h"
#include "tests/support/mute_peer.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

constexpr char kOldOutput[] = "the previous run's flat file";

// A page of about 60 KB of text with links to the pages named.
std::string Page(const std::string& title, const Strings& links) {
    std::string text = "<TITLE>" + title + "</TITLE>";
    for (const std::string& link : links) {
        text += "<A HREF=\"" + link + "\">" + link + "</A>\n";
    }
    for (int i = 0; i < 1000; ++i) {
        text += "<P>Paragraph " + std::to_string(i) + " of " + title +
                " holds enough words to fill a line.\n";
    }
    return text;
}

// The names in dir that a run writes while it goes on.
Strings Temporaries(const std::string& dir) {
    Strings names;
    for (const auto& item : fs::directory_iterator(dir)) {
        std::string name = item.path().filename();
        if (name.find(".gtrx-") != std::string::npos) {
            names.push_back(name);
        }
    }
    return names;
}

class OutputTest : public ::testing::Test {
  protected:
    OutputTest() {
        WriteFile(site_.file("a.html"), Page("A", {"b.html", "c.html"}));
        WriteFile(site_.file("b.html"), Page("B", {"a.html"}));
        WriteFile(site_.file("c.html"), Page("C", {}));
    }

    std::string page(const std::string& name) const { return "file://" + site_.file(name); }
    // The URL of the page as the run lists it.
    std::string listed(const std::string& name) const {
        return "file://localhost" + site_.file(name);
    }
    std::string log() const { return ReadFile(logPath_); }
    bool logHas(const std::string& line) const {
        return log().find(line + "\r\n") != std::string::npos;
    }
    Strings common(const std::string& dest) const {
        return {"--dest", dest, "--log", logPath_, "--seconds", "0"};
    }
    Strings gather(const std::string& start, const std::string& dest, Strings options = {}) const {
        Strings arguments = {"--url", start};
        for (const Strings& part : {common(dest), options}) {
            arguments.insert(arguments.end(), part.begin(), part.end());
        }
        return arguments;
    }

    TempDir site_;
    TempDir out_;
    TempDir logDir_;
    std::string logPath_ = logDir_.file("run.log");
};

// A disk that fills up while the third page is written: the error and its
// reason, once; that page is a failure, not "Converted"; the run fetches no
// more, writes its statistics and exits 3; the previous output stays whole.
// A small tmpfs shows a real full disk where this process may mount one; a
// file size limit stands in for it everywhere.
TEST_F(OutputTest, FullDiskStopsTheRunAndKeepsThePreviousOutput) {
    struct Case {
        const char* name;
        std::string reason;
    };
    const Case cases[] = {{"tmpfs", "No space left on device"},
                          {"file size limit", "File too large"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallFileSystem tmpfs(112 * 1024);
        bool onTmpfs = std::string(c.name) == "tmpfs";
        if (onTmpfs && !tmpfs.mounted()) {
            continue;  // no right to mount here: the file size limit shows it
        }
        std::string dir = onTmpfs ? tmpfs.path() : out_.path();
        std::string dest = dir + "/site.vff";
        WriteFile(dest, kOldOutput);
        GtrxResult result;
        {
            std::optional<FileSizeLimit> limit;
            if (!onTmpfs) {
                limit.emplace(96 * 1024);
            }
            result = RunGtrx(gather(page("a.html"), dest));
        }
        EXPECT_EQ(result.status, 3) << result.output;
        std::string shown = "Cannot write to file: " + dest + " (" + c.reason + ")";
        EXPECT_EQ(CountOccurrences(result.output, "Error: " + shown + "\n"), 1u) << result.output;
        EXPECT_EQ(CountOccurrences(log(), shown + "\r\n"), 1u) << log();
        // The page being written when the disk filled up failed; none followed.
        EXPECT_TRUE(logHas("Info:  Converted URL:  \"" + listed("a.html") + "\"")) << log();
        EXPECT_TRUE(logHas("Error:  Conversion to Varox Flat File failed for \"" +
                           listed("b.html") + "\""));
        EXPECT_FALSE(logHas("Info:  Converted URL:  \"" + listed("b.html") + "\""));
        EXPECT_EQ(log().find(listed("c.html") + "\""), std::string::npos) << log();
        EXPECT_TRUE(logHas(" \r\nRetrieval Stopped!  The output could not be written."));
        EXPECT_TRUE(logHas("Total URL retrieval failures:  1")) << log();
        // The statistics name what the destination holds: the old output.
        std::string size = std::to_string(std::string(kOldOutput).size());
        EXPECT_TRUE(logHas("Destination file (" + dest + ") size:  " + size + " Bytes")) << log();
        EXPECT_EQ(ReadFile(dest), kOldOutput);
        EXPECT_EQ(Temporaries(dir), Strings{});
    }
}

// A log that fills its disk half way is an output that could not be
// written: the run stops, exits 3 and keeps the previous output.
TEST_F(OutputTest, LogThatFillsItsDiskKeepsThePreviousOutput) {
    SmallFileSystem tmpfs(64 * 1024);
    if (!tmpfs.mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here (gather_command_line_test shows a log on "
                        "/dev/full, which takes not even its first line)";
    }
    // One page of the file system is left: the log fills it half way.
    std::string filler = tmpfs.file("filler");
    {
        std::FILE* file = std::fopen(filler.c_str(), "wb");
        std::string block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), file) == block.size() &&
               std::fflush(file) == 0) {
        }
        std::fclose(file);
    }
    fs::resize_file(filler, fs::file_size(filler) / 4096 * 4096 - 4096);
    Strings links;
    for (int n = 1; n < 60; ++n) {
        std::string name = "p" + std::to_string(n) + ".html";
        WriteFile(site_.file(name), "<TITLE>" + name + "</TITLE><P>Page " + name + ".\n");
        links.push_back(name);
    }
    WriteFile(site_.file("a.html"), Page("A", links));
    std::string dest = out_.file("site.vff");
    WriteFile(dest, kOldOutput);
    std::string log = tmpfs.file("run.log");
    GtrxResult result = RunGtrx({"--url", page("a.html"), "--dest", dest, "--log", log, "--seconds",
                                 "0", "--max-docs", "100"});
    EXPECT_EQ(result.status, 3) << result.output;
    EXPECT_EQ(CountOccurrences(result.output, "Error: Cannot write to file: " + log +
                                                  " (No space left on device)\n"),
              1u)
        << result.output;
    EXPECT_TRUE(ReadFile(dest) == kOldOutput) << "the previous output was replaced";
    EXPECT_EQ(Temporaries(out_.path()), Strings{});
    EXPECT_LT(CountOccurrences(ReadFile(log), "Info:  Converted URL:"), 59u);
}

TEST_F(OutputTest, PreviousOutputStaysUntilARunHasSomethingToReplaceItWith) {
    std::string dest = out_.file("site.vff");
    WriteFile(dest, kOldOutput);

    // A host that cannot be reached: nothing to replace the output with. The
    // reason shows on standard error beside the URL, the caption once.
    std::string nowhere = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/";
    GtrxResult failing = RunGtrx(gather(nowhere, dest));
    EXPECT_EQ(failing.status, 1) << failing.output;
    EXPECT_NE(failing.output.find("Unable to connect to host.  (" + nowhere + ")\n"),
              std::string::npos)
        << failing.output;
    EXPECT_NE(failing.output.find("\nError:  Could not retrieve URL:  \"" + nowhere + "\"\n"),
              std::string::npos)
        << failing.output;
    EXPECT_EQ(ReadFile(dest), kOldOutput);
    EXPECT_EQ(Temporaries(out_.path()), Strings{});

    // A run that is killed leaves the old output and its staging directory ...
    MutePeer peer;
    std::string silent = "http://127.0.0.1:" + std::to_string(peer.port()) + "/";
    {
        GtrxProcess killed(gather(silent, dest, {"--timeout", "0"}));
        ASSERT_FALSE(peer.nextRequest(30000).empty()) << killed.output();
        EXPECT_EQ(Temporaries(out_.path()).size(), 1u);
        killed.signal(SIGKILL);
        killed.wait();
    }
    EXPECT_EQ(ReadFile(dest), kOldOutput);
    EXPECT_EQ(Temporaries(out_.path()).size(), 1u);

    // ... which the next run of the same destination removes, replacing the
    // output once it has converted something.
    GtrxResult good = RunGtrx(gather(page("a.html"), dest));
    EXPECT_EQ(good.status, 0) << good.output;
    EXPECT_TRUE(ReadFile(dest).starts_with("<CM>"));
    EXPECT_NE(ReadFile(dest).find("Paragraph 299 of C"), std::string::npos);
    EXPECT_EQ(Temporaries(out_.path()), Strings{});
}

// A cancelled run says so in its log and exits 4, whether it converted
// something (which then replaces the old output) or not.
TEST_F(OutputTest, CancelledRunExits4AndKeepsWhatItConverted) {
    struct Case {
        bool fromTheSilentPeer;
        bool replaced;
    };
    const Case cases[] = {{true, false}, {false, true}};
    for (const Case& c : cases) {
        // A peer for each: the connections of a run cancelled while several
        // transfers were in progress may still wait for the last one's.
        MutePeer peer;
        std::string silent = "http://127.0.0.1:" + std::to_string(peer.port()) + "/x.html";
        WriteFile(site_.file("a.html"), Page("A", {silent}));
        std::string start = c.fromTheSilentPeer ? silent : page("a.html");
        SCOPED_TRACE(start);
        std::string dest = out_.file("site.vff");
        WriteFile(dest, kOldOutput);
        GtrxProcess run(gather(start, dest, {"--any-host", "--timeout", "0"}));
        ASSERT_FALSE(peer.nextRequest(30000).empty()) << run.output();
        run.signal(SIGINT);
        int status = run.wait(30);
        EXPECT_EQ(status, 4) << run.output();
        EXPECT_TRUE(logHas(" \r\nRetrieval Cancelled!")) << log();
        EXPECT_FALSE(logHas("Retrieval Completed!"));
        EXPECT_EQ(ReadFile(dest) != kOldOutput, c.replaced);
        EXPECT_EQ(Temporaries(out_.path()), Strings{});
    }
}

TEST_F(OutputTest, ExitStatusTellsHowTheRunEnded) {
    WriteFile(site_.file("d.html"), Page("D", {"gone.html"}));
    struct Case {
        const char* name;
        Strings arguments;
        int status;
        std::string shown;  // on standard error
    };
    std::string dest = out_.file("s.vff");
    const Case cases[] = {
        {"every URL retrieved", gather(page("a.html"), dest), 0, ""},
        {"links left out by --max-docs", gather(page("a.html"), dest, {"--max-docs", "1"}), 0,
         "The list reached --max-docs 1; give a larger --max-docs to gather more."},
        {"a link failed", gather(page("d.html"), dest), 4, ""},
        {"the output-size limit left URLs",
         gather(page("a.html"), dest, {"--max-output-size", "1"}), 4,
         "The output reached --max-output-size 1 (KB); give a larger --max-output-size to "
         "gather the rest."},
        {"nothing converted", gather(page("missing.html"), dest), 1, ""},
        {"usage", {"--url", page("a.html")}, 2, ""},
    };
    for (const Case& c : cases) {
        GtrxResult result = RunGtrx(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.name << "\n" << result.output;
        EXPECT_NE(result.output.find(c.shown), std::string::npos) << c.name << result.output;
    }
}

// The size in the statistics is that of the file the run leaves at the
// destination.
TEST_F(OutputTest, StatisticsNameTheSizeOnDisk) {
    struct Case {
        const char* name;
        const char* oldOutput;  // null: none
        std::string start;
    };
    const Case cases[] = {
        {"old output kept", kOldOutput, page("missing.html")},
        {"only the header", nullptr, page("missing.html")},
        {"documents converted", kOldOutput, page("c.html")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dest = out_.file(std::string(c.name) + ".vff");
        if (c.oldOutput) {
            WriteFile(dest, c.oldOutput);
        }
        GtrxResult result = RunGtrx(gather(c.start, dest));
        std::string line = "Destination file (" + dest +
                           ") size:  " + std::to_string(fs::file_size(dest)) + " Bytes";
        EXPECT_TRUE(logHas(line)) << log();
        EXPECT_NE(result.output.find(line + "\n"), std::string::npos) << result.output;
    }
}

// A path where a URL belongs is taken for the file's own URL.
TEST_F(OutputTest, UrlThatNamesALocalFileIsItsFileUrl) {
    GtrxResult result = RunGtrx(gather(site_.file("c.html"), out_.file("c.vff")));
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(logHas("Info:  Converted URL:  \"file://localhost" + site_.file("c.html") + "\""))
        << log();
}

}  // namespace
}  // namespace gtrx::test
