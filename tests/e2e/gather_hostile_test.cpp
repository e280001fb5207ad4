// gtrx32 against servers that misbehave (tests/servers/http_script_server.py)
// and hosts that do not answer: the run moves on and ends with its statistics.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "tests/e2e/gtrx_process.h"
#include "tests/e2e/script_server_suite.h"
#include "tests/support/mute_peer.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

const std::string kGenerated = "Generated project file is \"";

// The project file of failed URLs that a run's output names; empty when none.
std::string GeneratedProject(const std::string& output) {
    size_t at = output.find(kGenerated);
    if (at == std::string::npos) {
        return "";
    }
    at += kGenerated.size();
    return output.substr(at, output.find('"', at) - at);
}

class HostileServerTest : public ScriptServerSuite {
  protected:
    std::string log() const { return ReadFile(out_.file("run.log")); }
    bool logHas(const std::string& line) const {
        return log().find(line + "\r\n") != std::string::npos;
    }
    Strings common() const {
        return {"--dest", out_.file("out.vff"), "--log", out_.file("run.log"), "--seconds", "0"};
    }
    GtrxResult gather(const std::string& startUrl, const Strings& options = {}) {
        return RunGtrx(Joined(Joined({"--url", startUrl}, common()), options));
    }

    TempDir out_;
};

TEST_F(HostileServerTest, SilentEndlessAndRedirectingServersDoNotHangTheRun) {
    WriteFile(out_.file("hostile.prj"),
              "[http://127.0.0.1:" + std::to_string(port()) + "]\n/silent\n/endless\n/loop\n");
    GtrxProcess run(
        Joined({"--project", out_.file("hostile.prj"), "--timeout", "2", "--max-output-size", "64"},
               common()));
    int status = run.wait(60);
    ASSERT_NE(status, -1) << "the run hung:\n" << run.output();
    EXPECT_EQ(status, 1) << run.output();
    EXPECT_TRUE(logHas("Error:  Nothing received for 2 seconds from \"" + url("/silent") +
                       "\".  Transfer given up."))
        << log();
    EXPECT_TRUE(logHas("Error:  \"" + url("/endless") +
                       "\" is larger than the maximum output size (64K.)  Transfer given up."));
    for (const char* path : {"/silent", "/endless", "/loop"}) {
        EXPECT_TRUE(logHas("Error:  Could not retrieve URL:  \"" + url(path) + "\"")) << path;
    }
    EXPECT_TRUE(logHas("Total URL retrieval failures:  3"));
    EXPECT_LT(run.seconds(), 30);
    // The flat file was closed with its header whole and no document.
    EXPECT_TRUE(ReadFile(out_.file("out.vff")).ends_with("</CM>\r\n\r\n<RD>\r\n"));
}

// The reason shows on standard error too, and the error's caption once.
TEST_F(HostileServerTest, ErrorStatusIsAFailureWithTheServersReason) {
    GtrxResult result = gather(url("/status/404"));
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_TRUE(logHas("HTTP/1.0 404 Status")) << log();
    EXPECT_TRUE(logHas("Error:  Could not retrieve URL:  \"" + url("/status/404") + "\""));
    EXPECT_NE(result.output.find("HTTP/1.0 404 Status  (" + url("/status/404") + ")\n"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("\nError:  Could not retrieve URL:  \"" + url("/status/404")),
              std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find("Error: Error:"), std::string::npos);
}

// A server that keeps the idle timeout away with a byte now and then still
// gets no more than --transfer-timeout.
TEST_F(HostileServerTest, DripsEndAtTheTransferTimeout) {
    WriteFile(out_.file("drips.prj"),
              "[http://127.0.0.1:" + std::to_string(port()) + "]\n/drip/head\n/drip/body\n");
    GtrxProcess run(
        Joined({"--project", out_.file("drips.prj"), "--timeout", "10", "--transfer-timeout", "2"},
               common()));
    int status = run.wait(60);
    ASSERT_NE(status, -1) << "the run hung:\n" << run.output();
    EXPECT_EQ(status, 1) << run.output();
    std::string text = log();
    size_t limits = 0;
    for (size_t at = text.find("The transfer took longer than its time limit.\r\n");
         at != std::string::npos;
         at = text.find("The transfer took longer than its time limit.\r\n", at + 1)) {
        ++limits;
    }
    EXPECT_EQ(limits, 2u) << text;
    EXPECT_LT(run.seconds(), 20);
}

// A transfer that did not bring its document whole is a failure with its
// reason in the log, never a converted document.
TEST_F(HostileServerTest, BrokenTransfersFailWithTheirReason) {
    struct Case {
        const char* path;
        const char* reason;
    };
    const Case cases[] = {
        {"/no-reply", "The server closed the connection without sending a response."},
        {"/close-early", "The connection ended before the end of the document."},
        {"/kept/chunked/cut", "The connection ended before the end of the document."},
        {"/kept/chunked/longer", "The server sent a body whose framing is broken."},
        {"/coded/br", "The server sent the document in an encoding that was not asked for."},
        {"/coded/cut-gzip", "The document's compressed data is damaged or incomplete."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        GtrxResult result = gather(url(c.path));
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_TRUE(logHas(c.reason)) << log();
        EXPECT_TRUE(logHas("Error:  Could not retrieve URL:  \"" + url(c.path) + "\""));
        EXPECT_EQ(log().find("Converted URL"), std::string::npos);
    }
}

// Only the library knows the status; the body is not taken for a header.
TEST_F(HostileServerTest, BodyThatLooksLikeAnErrorStatusIsADocument) {
    GtrxResult result = gather(url("/status-like-body"));
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(ReadFile(out_.file("out.vff")).find("A page about status lines."), std::string::npos);
}

// A server must not turn a local file into a document of the output, nor
// make the run delete it as a file of its own.
TEST_F(HostileServerTest, RedirectionToALocalFileIsRefused) {
    TempDir home;
    WriteFile(home.file("secret.txt"), "TOP-SECRET");
    std::string target = home.file("secret.txt").substr(1);
    GtrxResult result = gather(url("/to-file/" + target));
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_TRUE(
        logHas("\" redirects out of retrieval bounds to \"file://localhost/" + target + "\""))
        << log();
    EXPECT_EQ(ReadFile(home.file("secret.txt")), "TOP-SECRET");
    EXPECT_EQ(ReadFile(out_.file("out.vff")).find("TOP-SECRET"), std::string::npos);
}

// Lone CRs in a location must not reach the project file of failed URLs,
// where they would open a section of local files for the run that reads it.
TEST_F(HostileServerTest, ControlBytesOfALocationNeverReachTheProjectFile) {
    TempDir home;
    WriteFile(home.file("secret.txt"), "TOP-SECRET");
    GtrxResult first = gather(url("/cr-redirect" + home.path()), {"--failed-project"});
    EXPECT_EQ(first.output.find("TOP-SECRET"), std::string::npos) << first.output;

    std::string project = GeneratedProject(first.output);
    if (project.empty()) {
        return;  // nothing failed, so there is no project file to read back
    }
    EXPECT_EQ(ReadFile(project).find("[file:"), std::string::npos) << ReadFile(project);
    GtrxResult second = RunGtrx(Joined({"--project", project}, common()));
    EXPECT_EQ(ReadFile(out_.file("out.vff")).find("TOP-SECRET"), std::string::npos)
        << second.output;
    // The location is named in the log, its CRs escaped, but no file URL
    // was taken from it.
    EXPECT_EQ(log().find("\"file://"), std::string::npos) << log();
}

TEST_F(HostileServerTest, ProxyCarriesTheHttpRequests) {
    GtrxResult result = gather("http://origin.invalid/redirect/0",
                               {"--proxy", "127.0.0.1:" + std::to_string(port())});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(ReadFile(out_.file("out.vff")).find("end of chain"), std::string::npos);
}

TEST_F(HostileServerTest, CtrlCCancelsTheRunWhichStillEndsProperly) {
    GtrxProcess run(Joined({"--url", url("/silent"), "--timeout", "0"}, common()));
    // Wait until the request is on its way: the log then has its first part.
    for (int i = 0; i < 500 && !fs::exists(out_.file("run.log")); ++i) {
        usleep(10000);
    }
    usleep(500000);
    run.signal(SIGINT);
    int status = run.wait(30);
    ASSERT_NE(status, -1) << "Ctrl-C did not end the run:\n" << run.output();
    EXPECT_EQ(status, 4) << run.output();
    EXPECT_NE(run.output().find("Cancelled"), std::string::npos) << run.output();
    EXPECT_TRUE(logHas("Retrieval Cancelled!")) << log();
    EXPECT_TRUE(logHas("Total URL retrieval failures:  1")) << log();
    EXPECT_TRUE(ReadFile(out_.file("out.vff")).ends_with("<RD>\r\n"));
}

// Once Cancel is confirmed the idle timeout no longer runs: the run must not
// go on to fetch the document.
TEST_F(HostileServerTest, CtrlCDuringTheRobotsFetchEndsTheRunPromptly) {
    MutePeer peer;
    std::string page = "http://127.0.0.1:" + std::to_string(peer.port()) + "/a.html";
    GtrxProcess run(Joined({"--url", page, "--timeout", "30"}, common()));
    ASSERT_TRUE(peer.nextRequest(30000).starts_with("GET /robots.txt ")) << run.output();
    run.signal(SIGINT);
    int status = run.wait(15);
    ASSERT_NE(status, -1) << "the run hung after Ctrl-C:\n" << run.output();
    EXPECT_EQ(status, 4) << run.output();
    EXPECT_TRUE(logHas("Total URL retrieval failures:  0")) << log();
    EXPECT_EQ(peer.nextRequest(0), "");
    EXPECT_TRUE(ReadFile(out_.file("out.vff")).ends_with("<RD>\r\n"));
}

TEST_F(HostileServerTest, HostThatDoesNotAnswerIsRetriedAndListedInAProjectFile) {
    int port = FreeLoopbackPort();
    std::string page = "http://127.0.0.1:" + std::to_string(port) + "/redirect/0";
    GtrxResult first = gather(page, {"--failed-project"});
    EXPECT_EQ(first.status, 1) << first.output;
    // The reason, once although the fetch was tried twice, beside the URL.
    std::string reason = "Unable to connect to host.  (" + page + ")\n";
    size_t shown = first.output.find(reason);
    EXPECT_NE(shown, std::string::npos) << first.output;
    EXPECT_EQ(first.output.find(reason, shown + 1), std::string::npos) << first.output;
    std::string runLog = log();
    size_t retry = runLog.find("\r\nRetrying...\r\n");
    size_t failure = runLog.find("Error:  Could not retrieve URL:  \"" + page + "\"");
    ASSERT_NE(retry, std::string::npos) << runLog;
    EXPECT_GT(failure, retry);

    std::string project = GeneratedProject(first.output);
    ASSERT_FALSE(project.empty()) << first.output;
    EXPECT_EQ(ReadFile(project),
              "\r\n[http://127.0.0.1:" + std::to_string(port) + "]\r\n;00001#\r\n/redirect/0\r\n");
    EXPECT_TRUE(logHas(kGenerated + project + "\""));

    // Once the host answers, the project file retrieves what failed.
    TempDir serverDir;
    std::unique_ptr<ServerProcess> server = StartHttpScriptServer(port, serverDir.path());
    GtrxResult second = RunGtrx(Joined({"--project", project}, common()));
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_TRUE(logHas("Info:  Converted URL:  \"" + page + "\""));
}

}  // namespace
}  // namespace gtrx::test
