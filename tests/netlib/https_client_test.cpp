// https through the library's exports: nginx over TLS with certificates made
// at test time, the project's CONNECT proxy and TLS peers that misbehave
// (tests/servers/).
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/window.h"
#include "tests/netlib/trovel_test.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"

namespace gtrx::test {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kPage = "<html><body><p>Hello over TLS</p></body></html>\n";

// nginx over TLS presenting certificate; the one with the valid certificate
// also redirects /to-plain.html to the plain script server.
const NginxServer& TlsNginx(const ServerCertificate& certificate) {
    // Function statics keep one nginx for each certificate: the first call starts it and later
    // calls, from other tests too, share it.
    static std::map<std::string, std::unique_ptr<NginxServer>> servers;
    // A new key gets a null pointer from operator[], and the reference lets the code below fill
    // that entry in place.
    std::unique_ptr<NginxServer>& server = servers[certificate.certificate];
    if (!server) {
        // The redirect goes into the configuration of each server made here, with the script
        // server's address written in at that moment.
        std::string config =
            "location = /to-plain.html { return 302 " + ScriptServer() + "/redirect/0; }";
        server = std::make_unique<NginxServer>(NginxRoot(), config, &certificate);
    }
    return *server;
}

// "https://<host>:<port>" of the nginx presenting certificate.
std::string SecureBase(const ServerCertificate& certificate,
                       const std::string& host = "localhost") {
    // Asking for the port starts the server if this is its first use. The host changes only the
    // name in the URL, and with it the name the certificate is checked against; the server reached
    // is the same.
    return "https://" + host + ":" + std::to_string(TlsNginx(certificate).port());
}

// A server started for the life of the process on a free port.
std::string StartServer(std::vector<std::string> argv, const std::string& log) {
    // Owns the processes until the statics are destroyed, since callers get back nothing but an
    // address.
    static std::vector<std::unique_ptr<ServerProcess>> servers;
    int port = FreeLoopbackPort();
    // The port becomes the argument after interpreter and script, so argv must hold at least those
    // two: {python3, script, mode} is run as python3 script port mode.
    argv.insert(argv.begin() + 2, std::to_string(port));
    servers.push_back(std::make_unique<ServerProcess>(argv, NginxRoot() + "/" + log));
    servers.back()->startAndWait(port);
    return "127.0.0.1:" + std::to_string(port);
}

// "host:port" of tests/servers/tls_hostile_server.py in mode.
std::string HostileServer(const std::string& mode) {
    static std::map<std::string, std::string> servers;
    // An unknown mode yields an empty string here, which marks a server not started yet;
    // afterwards the stored address is returned.
    std::string& server = servers[mode];
    if (server.empty()) {
        server =
            StartServer({"/usr/bin/python3", GTRX_SOURCE_DIR "/tests/servers/tls_hostile_server.py",
                         mode, Certificates().valid.certificate, Certificates().valid.key},
                        mode + ".log");
    }
    return server;
}

// The proxy is given this path as an argument and the tunnel test reads the file back, so both
// sides have to take it from here.
std::string ProxyLog() {
    return NginxRoot() + "/proxy-requests.log";
}

// "host:port" of tests/servers/connect_proxy.py.
const std::string& Proxy() {
    static std::string proxy = StartServer(
        {"/usr/bin/python3", GTRX_SOURCE_DIR "/tests/servers/connect_proxy.py", ProxyLog()},
        "proxy.log");
    return proxy;
}

// Fixture for https: each test starts out trusting the test CA and with a window that records the
// library's messages. The page is written once, into the root that the servers of TlsNginx share.
class HttpsClientTest : public TrovelTest {
  protected:
    static void SetUpTestSuite() { WriteFile(NginxRoot() + "/a.html", kPage); }
    void SetUp() override {
        TrovelTest::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so a CA file that cannot be set
        // shows up here and not as a row of failed fetches.
        ASSERT_EQ(trovel.SetCAFile(Certificates().caFile.c_str()), 1);
        trovel.SetProgressMeterHwnd(window.handle());
    }
    void TearDown() override {
        // The CA file is a setting of the library and not of one request, so it is taken back
        // before the base fixture finishes.
        trovel.SetCAFile("");
        TrovelTest::TearDown();
    }
    // Fills the fixture's record without clearing it first. A test that fetches again resets the
    // record itself, so that fields left from the fetch before cannot satisfy a check.
    int Get(const std::string& url) { return trovel.GoGetThisURL(url.c_str(), &record); }

    // Gathers messages over several fetches until clear() is called; a test that compares exact
    // lists of error ids clears it between fetches.
    RecordingWindow window;
};

TEST_F(HttpsClientTest, FetchesOverTlsFromNamedAndNumericHosts) {
    // The first host is checked as a DNS name, the second as an IP address, so the valid
    // certificate has to cover both.
    for (const char* host : {"localhost", "127.0.0.1"}) {
        SCOPED_TRACE(host);
        record = {};
        ASSERT_EQ(Get(SecureBase(Certificates().valid, host) + "/a.html"), 1);
        EXPECT_EQ(Result(), kPage);
        EXPECT_STREQ(record.contentType, "text/html");
        EXPECT_EQ(record.contentLength, kPage.size());
        EXPECT_EQ(record.internalType, 3);
        EXPECT_EQ(TrbFiles(), std::vector<std::string>{record.resultFile});
        // Without this the second turn would find two files where the check above expects one.
        unlink(record.resultFile);
    }
    EXPECT_TRUE(window.errorIds().empty());
}

// A row names the certificate a server presents, the host used to reach it, and the error id and
// text expected. The certificate is borrowed from Certificates(), not owned.
struct Refusal {
    const char* what;
    const ServerCertificate* certificate;
    const char* host;
    uintptr_t error;
    const char* text;
};

// Each refusal reports two errors: first the one that tells why the certificate failed, then 4.
// That is why the text compared is the first one recorded.
TEST_F(HttpsClientTest, RefusesCertificatesThatDoNotVerify) {
    const TestCertificates& c = Certificates();
    const Refusal refusals[] = {
        {"another name", &c.otherName, "localhost", 39,
         "Server certificate is for another host name."},
        {"another address", &c.otherName, "127.0.0.1", 39,
         "Server certificate is for another host name."},
        {"expired", &c.expired, "localhost", 40,
         "Server certificate has expired or is not yet valid."},
        {"self-signed", &c.selfSigned, "localhost", 41, "Server certificate is self-signed."},
        {"unknown CA", &c.unknownCa, "localhost", 38,
         "Server certificate not trusted: issued by an unknown certificate authority."},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        record = {};
        window.clear();
        EXPECT_EQ(Get(SecureBase(*refusal.certificate, refusal.host) + "/a.html"), 0);
        EXPECT_EQ(window.errorIds(), (std::vector<uintptr_t>{refusal.error, 4}));
        EXPECT_EQ(window.texts(TROVEL_ERROR_TEXT_MESSAGE).front(), refusal.text);
        EXPECT_STREQ(record.resultFile, "");
        EXPECT_TRUE(TrbFiles().empty());
    }
}

TEST_F(HttpsClientTest, TrustsThePrivateCaOnlyThroughTheCaFile) {
    // Undoes the trust given in SetUp. The same server that the other tests fetch from now fails
    // with 38, as a certificate from an unknown CA does.
    ASSERT_EQ(trovel.SetCAFile(""), 1);
    EXPECT_EQ(Get(SecureBase(Certificates().valid) + "/a.html"), 0);
    EXPECT_EQ(window.errorIds(), (std::vector<uintptr_t>{38, 4}));

    // A file without a certificate is refused; the trust given before stays.
    ASSERT_EQ(trovel.SetCAFile(Certificates().caFile.c_str()), 1);
    // The first file exists but holds a web page, the second does not exist. Both give 44 alone,
    // without the 4 that follows when a fetch fails.
    for (const std::string& file : {NginxRoot() + "/a.html", NginxRoot() + "/missing.pem"}) {
        window.clear();
        EXPECT_EQ(trovel.SetCAFile(file.c_str()), 0);
        EXPECT_EQ(window.errorIds(), std::vector<uintptr_t>{44});
    }
    record = {};
    // This can succeed only if neither refused file displaced the private CA, because without it
    // the same fetch fails with 38, as shown above.
    EXPECT_EQ(Get(SecureBase(Certificates().valid) + "/a.html"), 1);
}

TEST_F(HttpsClientTest, FollowsRedirectionsBetweenHttpAndHttps) {
    std::string secure = SecureBase(Certificates().valid) + "/a.html";
    ASSERT_EQ(Get(ScriptServer() + "/to/" + secure), 1);
    // The record ends up with the address the redirection led to, not the one that was asked for.
    EXPECT_EQ(std::string(record.url), secure);
    EXPECT_EQ(Result(), kPage);
    unlink(record.resultFile);

    record = {};
    // Tracing starts only for the second fetch, the one that leaves https for http: that step is
    // followed, but it must leave a line in the trace.
    ASSERT_EQ(trovel.TraceToWindow(1, window.handle()), 1);
    ASSERT_EQ(Get(SecureBase(Certificates().valid) + "/to-plain.html"), 1);
    EXPECT_EQ(std::string(record.url), ScriptServer() + "/redirect/0");
    EXPECT_EQ(Result(), "<p>end of chain</p>");
    // Trace lines are read after the window's messages have been pumped, whereas the error ids in
    // these tests are read without pumping.
    platform::PumpWindowMessages(window.handle());
    std::vector<std::string> trace = window.texts(TROVEL_TRACE_LINE_MESSAGE);
    EXPECT_NE(std::find(trace.begin(), trace.end(),
                        "Trovel.dll --> Redirection from https to http: " + ScriptServer() +
                            "/redirect/0"),
              trace.end());
    EXPECT_EQ(TrbFiles().size(), 1u);
}

TEST_F(HttpsClientTest, HeadAndPostGoOverTlsToo) {
    std::string url = SecureBase(Certificates().valid) + "/a.html";
    ASSERT_EQ(trovel.GetInfo(url.c_str(), &record), 1);
    EXPECT_STREQ(record.contentType, "text/html");
    EXPECT_EQ(record.contentLength, kPage.size());
    // A HEAD answer has no body, so there is no result file although contentLength gives the size
    // of the page.
    EXPECT_STREQ(record.resultFile, "");

    // A static file answers a POST with 405, kept whole as any refusal is.
    record = {};
    // The result is 1 even though the server refuses the method: it tells that an answer was
    // received, not that the answer was favourable.
    ASSERT_EQ(trovel.PostThisURL(url.c_str(), &record, "name=value", 0), 1);
    EXPECT_TRUE(Result().starts_with("HTTP/1.1 405 ")) << Result();
    EXPECT_TRUE(TrbFiles().size() == 1u);
}

// The connection stays for the next request; once the server has closed it,
// the next connection resumes the TLS session instead of a full handshake.
TEST_F(HttpsClientTest, KeepsItsConnectionAndResumesItsSessionOnTheNextOne) {
    TempDir root;
    WriteFile(root.file("a.html"), kPage);
    // A server of its own, because the test needs the short keep-alive time and the session cache,
    // and a log that holds just its three requests.
    NginxServer nginx(root.path(), "keepalive_timeout 1s;\nssl_session_cache shared:TLS:1m;",
                      &Certificates().valid);
    std::string url = "https://localhost:" + std::to_string(nginx.port()) + "/a.html";
    for (int i = 0; i < 3; ++i) {
        // Fetches 0 and 1 follow each other at once. The pause before fetch 2 outlasts the
        // keep-alive time of one second, so that fetch needs a new connection.
        if (i == 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        }
        record = {};
        ASSERT_EQ(Get(url), 1) << i;
        EXPECT_EQ(Result(), kPage);
    }
    std::vector<std::vector<std::string>> logged;
    std::istringstream lines(nginx.awaitAccessLog(3));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        logged.emplace_back(std::istream_iterator<std::string>(words),
                            std::istream_iterator<std::string>());
    }
    // msec method uri status bytes connection request reused
    ASSERT_EQ(logged.size(), 3u);
    ASSERT_EQ(logged[0].size(), 8u);
    EXPECT_EQ(logged[1][5], logged[0][5]);
    EXPECT_EQ(logged[1][6], "2");
    EXPECT_NE(logged[2][5], logged[0][5]);
    EXPECT_EQ(logged[0][7], ".");
    EXPECT_EQ(logged[2][7], "r");
}

TEST_F(HttpsClientTest, TunnelsThroughAProxyToTheServerItVerifies) {
    std::string url = SecureBase(Certificates().valid) + "/a.html";
    ASSERT_EQ(trovel.GoGetThisURLbyProxy(Proxy().c_str(), url.c_str(), &record), 1);
    EXPECT_EQ(Result(), kPage);
    std::string authority = url.substr(8, url.find('/', 8) - 8);
    // The page alone would not show that the proxy was used, since a direct fetch returns the same
    // one; the proxy's own log does.
    EXPECT_NE(ReadFile(ProxyLog()).find("CONNECT " + authority + " HTTP/1.0\n"), std::string::npos);
    unlink(record.resultFile);

    // The tunnel's far end must still prove to be the server the URL names.
    record = {};
    window.clear();
    // The certificate is compared with the host in the URL and not with the proxy, so the error is
    // the same 39 as without a proxy.
    url = SecureBase(Certificates().otherName) + "/a.html";
    EXPECT_EQ(trovel.GoGetThisURLbyProxy(Proxy().c_str(), url.c_str(), &record), 0);
    EXPECT_EQ(window.errorIds(), (std::vector<uintptr_t>{39, 4}));

    // The proxy opens no tunnel beyond this machine.
    record = {};
    window.clear();
    EXPECT_EQ(trovel.GoGetThisURLbyProxy(Proxy().c_str(), "https://other.example/", &record), 0);
    EXPECT_EQ(window.errorIds(), (std::vector<uintptr_t>{45, 4}));
    EXPECT_TRUE(TrbFiles().empty());
}

struct HostilePeer {
    // Passed to the server script and also used to name its log, so each mode runs as a process of
    // its own.
    const char* mode;
    bool stalls;      // only Abort ends it
    uintptr_t error;  // the first error reported
};

TEST_F(HttpsClientTest, HostilePeersEndTheFetchWithAnError) {
    const HostilePeer peers[] = {
        {"garbage", false, 37},
        {"close", false, 37},
        {"stall-handshake", true, 37},
        {"stall-record", true, 27},
    };
    for (const HostilePeer& peer : peers) {
        SCOPED_TRACE(peer.mode);
        record = {};
        window.clear();
        std::string url = "https://" + HostileServer(peer.mode) + "/a.html";
        auto start = Clock::now();
        // A peer that stalls is given up from the hook, as the program's
        // Cancel or idle timeout does.
        auto abortAfter = peer.stalls ? std::chrono::milliseconds(300) : std::chrono::seconds(30);
        AbortFromHook abort(trovel, [&] { return Clock::now() - start > abortAfter; });
        EXPECT_EQ(Get(url), 0);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
        // The result stays -1 if the hook did not call Abort, which shows that the peer itself
        // ended the fetch.
        EXPECT_EQ(abort.result(), peer.stalls ? 1 : -1);
        // Has to be fatal, because front() on an empty vector is undefined.
        ASSERT_FALSE(window.errorIds().empty());
        EXPECT_EQ(window.errorIds().front(), peer.error);
        EXPECT_EQ(trovel.UtlGetLastError(), 4u);
        EXPECT_TRUE(TrbFiles().empty());
    }
    // The library is idle again.
    record = {};
    EXPECT_EQ(Get(SecureBase(Certificates().valid) + "/a.html"), 1);
}

// Restarts the library with the system's CA store out of reach.
class NoCaStoreTest : public HttpsClientTest {
  protected:
    void SetUp() override {
        // These variables name the TLS library's default CA file and directory. They are set
        // before the restart, so that the library starts with both already pointing nowhere.
        setenv("SSL_CERT_FILE", "/nonexistent/cert.pem", 1);
        setenv("SSL_CERT_DIR", "/nonexistent/certs", 1);
        trovel.ShutdownTrovel();
        HttpsClientTest::SetUp();
        // The SetUp just called has set the test CA, so it is removed again to leave no trust from
        // either source.
        trovel.SetCAFile("");
    }
    void TearDown() override {
        // The variables go before the library is shut down, so its next start sees the default
        // locations again.
        unsetenv("SSL_CERT_FILE");
        unsetenv("SSL_CERT_DIR");
        trovel.ShutdownTrovel();
        HttpsClientTest::TearDown();
    }
};

TEST_F(NoCaStoreTest, StartsAndReportsTheMissingStoreOnTheFirstHttpsFetch) {
    // SetUp has already passed, so a missing store does not keep the library from starting; it is
    // the https fetch that reports 43.
    EXPECT_EQ(Get(SecureBase(Certificates().valid) + "/a.html"), 0);
    EXPECT_EQ(window.errorIds(), (std::vector<uintptr_t>{43, 4}));
    EXPECT_EQ(window.texts(TROVEL_ERROR_TEXT_MESSAGE).front(),
              "No trusted certificate authorities: the system CA store is missing and no CA file "
              "is set.");

    // http goes on; a CA file makes https work again.
    record = {};
    EXPECT_EQ(Get(ScriptServer() + "/redirect/0"), 1);
    ASSERT_EQ(trovel.SetCAFile(Certificates().caFile.c_str()), 1);
    record = {};
    EXPECT_EQ(Get(SecureBase(Certificates().valid) + "/a.html"), 1);
}

// A copy of the library without the TLS module beside it: http works, while
// a CA file and https fail as a failed handshake, and the trace says why.
TEST(TlsModuleTest, WithoutTheModuleHttpsFailsAndTheTraceSaysWhy) {
    TempDir dir;
    std::filesystem::copy_file(GTRX_BIN_DIR "/libtrovel32.so", dir.file("libtrovel32.so"));
    // This test uses no fixture, so it starts, wires up and shuts down the copy by hand.
    TrovelLibrary copy = LoadTrovel(dir.file("libtrovel32.so"));
    RecordingWindow window;
    ASSERT_EQ(copy.StartupTrovel(), 1);
    copy.SetProgressMeterHwnd(window.handle());
    ASSERT_EQ(copy.TraceToWindow(1, window.handle()), 1);

    FetchRecord record{};
    EXPECT_EQ(copy.GoGetThisURL((ScriptServer() + "/redirect/0").c_str(), &record), 1);
    unlink(record.resultFile);
    EXPECT_EQ(copy.SetCAFile(Certificates().caFile.c_str()), 0);
    record = {};
    std::string secure = SecureBase(Certificates().valid) + "/a.html";
    EXPECT_EQ(copy.GoGetThisURL(secure.c_str(), &record), 0);
    // The first 37 comes from SetCAFile, the second from the https fetch, which then adds its 4.
    // The http fetch in between adds nothing.
    EXPECT_EQ(window.errorIds(), (std::vector<uintptr_t>{37, 37, 4}));

    platform::PumpWindowMessages(window.handle());
    std::vector<std::string> trace = window.texts(TROVEL_TRACE_LINE_MESSAGE);
    std::string missing = "Trovel.dll --> TLS module not loaded: " + dir.file("libtrovel_tls.so");
    // One line for the CA file and one for the fetch: the reason is traced at each attempt. Only
    // the start is compared, so text may follow the path.
    EXPECT_EQ(std::count_if(trace.begin(), trace.end(),
                            [&](const std::string& line) { return line.starts_with(missing); }),
              2);
    // The window is local to this test, so tracing to it is switched off before it goes.
    copy.TraceToWindow(0, 0);
    copy.ShutdownTrovel();
}

}  // namespace
}  // namespace gtrx::test
