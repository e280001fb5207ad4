// gtrx32 against an FTP server (pyftpdlib, active mode) on 127.0.0.1: the
// e-mail address is the anonymous login's password. (Gathering an FTP tree
// is tested with the FTP client, tests/netlib/ftp_gather_test.cpp.)
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "tests/e2e/gtrx_process.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

class FtpGatherTest : public ::testing::Test {
  protected:
    FtpGatherTest() {
        std::filesystem::create_directories(root_.file("pub"));
        WriteFile(root_.file("pub/b.txt"), "bee text\n");
        server_.startAndWait(port_);
    }
    std::string url(const std::string& path) const {
        return "ftp://127.0.0.1:" + std::to_string(port_) + path;
    }
    GtrxResult gather(const std::string& start, const std::string& email) {
        return RunGtrx({"--url", start, "--dest", out_.file("out.vff"), "--log",
                        out_.file("run.log"), "--seconds", "0", "--email", email});
    }
    std::string log() const { return ReadFile(out_.file("run.log")); }

    TempDir root_;
    TempDir out_;
    int port_ = FreeLoopbackPort();
    ServerProcess server_{{"/usr/bin/python3", GTRX_SOURCE_DIR "/tests/servers/ftp_server.py",
                           std::to_string(port_), root_.path()},
                          out_.file("server.log")};
};

// Without a password the server is never logged in to; the library counts
// that as a host that did not answer, so the fetch is tried twice.
TEST_F(FtpGatherTest, EmptyEmailMeansNoLogin) {
    GtrxResult result = gather(url("/pub/b.txt"), "");
    EXPECT_EQ(result.status, 1) << result.output;
    std::string runLog = log();
    EXPECT_NE(runLog.find("No password supplied for FTP login. \r\n"), std::string::npos) << runLog;
    EXPECT_NE(runLog.find("Error:  Could not retrieve URL:  \"" + url("/pub/b.txt") + "\"\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace gtrx::test
