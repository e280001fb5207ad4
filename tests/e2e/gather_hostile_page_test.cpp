// gtrx32 on pages made to flood its log and the servers they name, or to
// forge lines of its log and of the terminal.
#include <gtest/gtest.h>

#include <memory>

#include "tests/e2e/gtrx_process.h"
#include "tests/e2e/script_server_suite.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

class HostilePageTest : public ScriptServerSuite {
  protected:
    GtrxResult gather(const std::string& page) {
        WriteFile(site_.file("page.html"), page);
        return RunGtrx({"--url", "file://" + site_.file("page.html"), "--dest",
                        out_.file("out.vff"), "--log", out_.file("run.log"), "--seconds", "0",
                        "--any-host"});
    }
    std::string log() const { return ReadFile(out_.file("run.log")); }

    TempDir site_;
    TempDir out_;
};

// Twenty thousand broken images on one server: ten requests, then the
// server's images are given up; the log and standard error stay small.
TEST_F(HostilePageTest, PageOfBrokenImagesFloodsNeitherTheLogNorTheServer) {
    std::string page = "<TITLE>Images</TITLE><P>Text.\n";
    for (int n = 0; n < 20000; ++n) {
        page += "<IMG SRC=\"" + url("/status/404?n=" + std::to_string(n)) + "\">\n";
    }
    GtrxResult result = gather(page);
    EXPECT_EQ(result.status, 0) << result.output.substr(0, 4000);
    EXPECT_EQ(CountOccurrences(log(), "HTTP/1.0 404 Status\r\n"), 10u) << log().substr(0, 4000);
    EXPECT_EQ(CountOccurrences(log(), "Error:  Could not retrieve URL:  "), 10u);
    EXPECT_EQ(CountOccurrences(log(), "Warning:  Too many images of this host failed."), 100u);
    EXPECT_NE(log().find("Warning:  19890 more URLs found in "), std::string::npos);
    EXPECT_LT(log().size(), 40000u);
    EXPECT_LT(result.output.size(), 4000u) << result.output.substr(0, 4000);
}

// Line breaks and escape sequences in a URL reach neither the log nor the
// terminal as such.
TEST_F(HostilePageTest, UrlCannotForgeLogLinesOrTerminalCodes) {
    GtrxResult result =
        gather("<TITLE>Forged</TITLE><P>Text.\n<IMG SRC=\"" + url("/status/404?") +
               "&#13;&#10;Total URLs successfully retrieved:  999&#27;]0;title&#7;\">\n");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(CountOccurrences(log(), "\nTotal URLs successfully retrieved:"), 1u) << log();
    EXPECT_NE(log().find("?\\x0D\\x0ATotal URLs successfully retrieved:  999\\x1B]0;title\\x07"),
              std::string::npos)
        << log();
    for (const std::string& text : {log(), result.output}) {
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
        EXPECT_EQ(text.find('\x07'), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace gtrx::test
