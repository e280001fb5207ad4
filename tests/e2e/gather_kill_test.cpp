// gtrx32 stopped from outside: what a run that is killed leaves behind, and
// what the next run does with it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "tests/e2e/gtrx_process.h"
#include "tests/e2e/script_server_suite.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// The names in dir that start with prefix.
Strings NamesStartingWith(const std::string& dir, const std::string& prefix) {
    Strings names;
    for (const auto& item : fs::directory_iterator(dir)) {
        std::string name = item.path().filename();
        if (name.starts_with(prefix)) {
            names.push_back(name);
        }
    }
    return names;
}

// Waits up to timeoutSeconds for done.
bool WaitUntil(const std::function<bool()>& done, double timeoutSeconds = 30) {
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class KillTest : public ScriptServerSuite {
  protected:
    Strings gather(const std::string& startUrl, const Strings& options = {}) const {
        Strings arguments = {"--url",     startUrl,
                             "--dest",    out_.file("out.vff"),
                             "--log",     out_.file("run.log"),
                             "--seconds", "0",
                             "--timeout", "0"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return arguments;
    }
    // The environment of a run whose temporary directory is tmp_.
    Strings environment() const { return {"TMPDIR=" + tmp_.path()}; }

    TempDir out_;
    TempDir tmp_;
    TempDir site_;
};

// A download killed half way leaves the network library's temporary file;
// the next run removes it as it starts.
TEST_F(KillTest, LibraryTemporariesOfAKilledRunGoAtTheNextStart) {
    {
        GtrxProcess killed(gather(url("/stall")), kGtrxProgram, "", "", environment());
        // The stalled body, not the robots file's short answer, which comes
        // and goes before it.
        ASSERT_TRUE(WaitUntil([&] {
            for (const std::string& name : NamesStartingWith(tmp_.path(), "trb")) {
                std::error_code error;
                if (fs::file_size(tmp_.file(name), error) >= 4096) {
                    return true;
                }
            }
            return false;
        })) << killed.output();
        killed.signal(SIGKILL);
        killed.wait();
    }
    // Seen once under load with none left: what the directory held tells more.
    ASSERT_EQ(NamesStartingWith(tmp_.path(), "trb").size(), 1u)
        << ::testing::PrintToString(NamesStartingWith(tmp_.path(), ""));

    GtrxProcess next(gather(url("/status/404")), kGtrxProgram, "", "", environment());
    EXPECT_EQ(next.wait(60), 1) << next.output();
    EXPECT_EQ(NamesStartingWith(tmp_.path(), "trb"), Strings{});
}

// SIGTERM (kill, timeout) and SIGHUP (a terminal that closed) stop the run
// at once, in the middle of a transfer: its log is completed, the previous
// output stays and nothing of the run's own is left; the exit status says
// so. (Ctrl-C, a cancel, keeps what was gathered instead.)
TEST_F(KillTest, TermAndHangUpStopTheRunKeepingThePreviousOutput) {
    WriteFile(site_.file("a.html"),
              "<TITLE>A</TITLE><P>Text of A.\n<A HREF=\"" + url("/silent") + "\">on</A>\n");
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        WriteFile(out_.file("out.vff"), "the previous output");
        fs::remove(out_.file("run.log"));
        GtrxProcess run(gather("file://" + site_.file("a.html"), {"--any-host"}), kGtrxProgram, "",
                        "", environment());
        ASSERT_TRUE(WaitUntil([&] {
            return fs::exists(out_.file("run.log")) &&
                   ReadFile(out_.file("run.log")).find("Info:  Converted URL:") !=
                       std::string::npos;
        })) << run.output();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // on the silent fetch
        run.signal(signal);
        EXPECT_EQ(run.wait(30), 5) << run.output();
        EXPECT_LT(run.seconds(), 20);
        EXPECT_EQ(ReadFile(out_.file("out.vff")), "the previous output");
        std::string log = ReadFile(out_.file("run.log"));
        EXPECT_NE(log.find(" \r\nRetrieval Stopped!  The previous output is kept.\r\n"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("Total URLs successfully retrieved:  1\r\n"), std::string::npos);
        EXPECT_NE(run.output().find("Stopped: the previous output is kept"), std::string::npos)
            << run.output();
        EXPECT_EQ(NamesStartingWith(out_.path(), "out.vff.gtrx-"), Strings{});
        EXPECT_EQ(NamesStartingWith(out_.path(), "_P"), Strings{});
    }
}

// The image files of an output come and go with it: a run that replaces the
// output removes the old one's images, a run that fails or is killed leaves
// no images of its own once the next run of the destination has started.
TEST_F(KillTest, ImagesComeAndGoWithTheirOutput) {
    auto page = [&](const Strings& images) {
        std::string text = "<TITLE>Images</TITLE><P>Text.\n";
        for (const std::string& image : images) {
            text += "<IMG SRC=\"" + url(image) + "\">\n";
        }
        WriteFile(site_.file("page.html"), text);
        return "file://" + site_.file("page.html");
    };
    auto run = [&](const std::string& start) {
        GtrxProcess process(gather(start, {"--any-host"}), kGtrxProgram, "", "", environment());
        return process.wait(60);
    };
    auto images = [&] { return NamesStartingWith(out_.path(), "_P"); };

    EXPECT_EQ(run(page({"/bytes/3000?a", "/bytes/3000?b"})), 0);
    EXPECT_EQ(images().size(), 2u);
    EXPECT_EQ(run(page({"/bytes/3000?c"})), 0);
    Strings kept = images();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(ReadFile(out_.file("out.DEF")).find(kept[0]), std::string::npos);
    std::string flat = ReadFile(out_.file("out.vff"));

    EXPECT_EQ(run("file://" + site_.file("missing.html")), 1);
    EXPECT_EQ(images(), kept);

    {
        GtrxProcess killed(gather(page({"/bytes/3000?d", "/stall"}), {"--any-host"}), kGtrxProgram,
                           "", "", environment());
        ASSERT_TRUE(WaitUntil([&] { return images().size() == 2u; })) << killed.output();
        killed.signal(SIGKILL);
        killed.wait();
    }
    EXPECT_EQ(ReadFile(out_.file("out.vff")), flat);
    EXPECT_EQ(run("file://" + site_.file("missing.html")), 1);
    EXPECT_EQ(images(), kept);
    EXPECT_EQ(NamesStartingWith(out_.path(), "out.vff.gtrx-"), Strings{});
}

}  // namespace
}  // namespace gtrx::test
