// gtrx32 gathering a site that nginx serves over TLS on 127.0.0.1, with a
// certificate of a private CA made at test time.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/gtrx_process.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"

namespace gtrx::test {
namespace {

// Each test starts an nginx of its own over the same small site, runs gtrx32 against it, and
// judges the run by its exit status, its output, its log and the flat file. The pages served stand
// in root_ and what the run writes goes to out_, so the two never mix.
class HttpsGatherTest : public ::testing::Test {
  protected:
    // The robots file disallows the place the second link leads to, so /private/p.html needs no
    // file here; a.html is the one page left to follow.
    HttpsGatherTest() {
        WriteFile(root_.file("index.html"),
                  "<html><body><h1>Secure index</h1><a href=\"a.html\">a</a> "
                  "<a href=\"/private/p.html\">private</a></body></html>");
        WriteFile(root_.file("a.html"), "<html><body><p>Secure page a</p></body></html>");
        WriteFile(root_.file("robots.txt"), "User-agent: *\nDisallow: /private/\n");
    }

    GtrxResult gather(const std::string& url, const std::vector<std::string>& options) {
        std::vector<std::string> arguments = {
            "--url",     url, "--dest", out_.file("site.vff"), "--log", out_.file("run.log"),
            "--seconds", "0"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return RunGtrx(arguments);
    }
    std::string log() const { return ReadFile(out_.file("run.log")); }
    std::string url(const NginxServer& server, const std::string& path) const {
        return "https://localhost:" + std::to_string(server.port()) + path;
    }

    TempDir root_;
    TempDir out_;
};

TEST_F(HttpsGatherTest, GathersASiteOverHttpsWithItsRobotsFile) {
    NginxServer nginx(root_.path(), "", &Certificates().valid);
    // The CA is private, so the run accepts the server only when it is handed that CA's
    // certificate.
    GtrxResult result = gather(url(nginx, "/index.html"), {"--ca-file", Certificates().caFile});
    ASSERT_EQ(result.status, 0) << result.output;

    std::string runLog = log();
    // One search for three joined lines checks their order and that nothing stands between them:
    // the refused link is logged before the page that holds it is reported as converted.
    EXPECT_NE(runLog.find("Warning:  Varox Gatherix has been denied access to URL \"" +
                          url(nginx, "/private/p.html") +
                          "\"\r\n"
                          "Info:  Converted URL:  \"" +
                          url(nginx, "/index.html") +
                          "\"\r\n"
                          "Info:  Converted URL:  \"" +
                          url(nginx, "/a.html") + "\"\r\n"),
              std::string::npos)
        << runLog;
    std::string flat = ReadFile(out_.file("site.vff"));
    EXPECT_NE(flat.find("Secure index"), std::string::npos);
    EXPECT_NE(flat.find("Secure page a"), std::string::npos);
    // The line starts with a time of 14 characters, as 1700000000.123 is, so a match at 14 lies in
    // the first line of the access log.
    EXPECT_EQ(ReadFile(nginx.accessLogPath()).find(" GET /robots.txt 200 "), 14u)
        << "the robots file comes first, over https";
}

TEST_F(HttpsGatherTest, CertificateFailuresAreShownAndLogged) {
    // Each case has a single fault: the first certificate comes from the trusted CA but names
    // another host, the second names the right host but its CA is not given to the run.
    struct Case {
        const ServerCertificate* certificate;
        bool trustCa;
        std::string text;
    } cases[] = {
        {&Certificates().otherName, true, "Server certificate is for another host name."},
        {&Certificates().valid, false,
         "Server certificate not trusted: issued by an unknown certificate authority."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        NginxServer nginx(root_.path(), "", c.certificate);
        std::string start = url(nginx, "/index.html");
        GtrxResult result =
            gather(start, c.trustCa ? std::vector<std::string>{"--ca-file", Certificates().caFile}
                                    : std::vector<std::string>{});
        EXPECT_EQ(result.status, 1) << result.output;
        std::string shown = c.text + "  (" + start + ")";
        size_t first = result.output.find(shown);
        EXPECT_NE(first, std::string::npos) << result.output;
        // When the text was not found at all, first + 1 wraps round to 0 and this search finds
        // nothing either, so only the check above fails.
        EXPECT_EQ(result.output.find(shown, first + 1), std::string::npos) << "shown once\n"
                                                                           << result.output;
        EXPECT_NE(log().find(c.text + "\r\nError:  Could not retrieve URL:  \"" + start + "\""),
                  std::string::npos)
            << log();
    }
}

TEST_F(HttpsGatherTest, ACaFileWithoutCertificatesStopsTheRunBeforeItStarts) {
    WriteFile(out_.file("empty.pem"), "no certificate here\n");
    // No server is started: the run has to fail over the file, not over a connection.
    GtrxResult result = gather("https://localhost/", {"--ca-file", out_.file("empty.pem")});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("The CA certificate file \"" + out_.file("empty.pem") +
                                 "\" holds no certificate that can be read."),
              std::string::npos)
        << result.output;
}

}  // namespace
}  // namespace gtrx::test
