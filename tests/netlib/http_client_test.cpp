// HTTP fetches through the library's exports against nginx and the
// project's scripted server (tests/servers/http_script_server.py).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/netlib/trovel_test.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

// Checks what the library's fetch, info, post and proxy calls leave behind: the return value, the
// fields of the record, the result file, and the last error, status and header fields. The record
// is input as well as output: a file name already in resultFile is where a Get writes, and after a
// success url names the address that was finally fetched. Comparing TrbFiles() with the one result
// file, or with nothing, shows that redirections and failures leave no stray files. One test runs
// its own small server on a thread, for a port of one digit.
const std::string kPage = "<html><body><p>Hello from nginx</p></body></html>\n";

class HttpClientTest : public TrovelTest {
  protected:
    // Runs once, before the first test of the suite, so the tests share these files and must not
    // change them.
    static void SetUpTestSuite() {
        WriteFile(NginxRoot() + "/a.html", kPage);
        WriteFile(NginxRoot() + "/plain.txt", "just text\n");
    }
    // Hands over the record as it stands. A second Get in the same test would find the first one's
    // resultFile in it and take that as the caller's choice, which is why the loops below assign
    // an empty record first.
    int Get(const std::string& url) { return trovel.GoGetThisURL(url.c_str(), &record); }
};

TEST_F(HttpClientTest, A200LeavesTheBodyAndFillsTypeLengthAndDates) {
    ASSERT_EQ(Get(Nginx().baseUrl() + "/a.html"), 1);
    EXPECT_EQ(Result(), kPage);
    EXPECT_STREQ(record.contentType, "text/html");
    EXPECT_EQ(record.contentLength, kPage.size());
    struct stat info;
    ASSERT_EQ(stat((NginxRoot() + "/a.html").c_str(), &info), 0);
    // HTTP dates count whole seconds, so the file's st_mtime can be compared exactly. The Date
    // field depends on when the server answers and gets a minute's leeway.
    EXPECT_EQ(record.lastModified, static_cast<int32_t>(info.st_mtime));
    EXPECT_NEAR(record.date, time(nullptr), 60);
    EXPECT_EQ(record.expires, 0);  // no such header
    EXPECT_STREQ(record.nativeFileName, "a.html");
    // The whole list is compared, not just looked through, so a second file left behind by the
    // fetch would fail here too.
    EXPECT_EQ(TrbFiles(), std::vector<std::string>{record.resultFile});
}

TEST_F(HttpClientTest, WritesIntoAFileTheCallerNames) {
    TempDir dir;
    std::string target = dir.file("page.html");
    WriteFile(target, std::string(10000, 'o'));  // truncated, not appended to
    strcpy(record.resultFile, target.c_str());
    ASSERT_EQ(Get(Nginx().baseUrl() + "/a.html"), 1);
    EXPECT_STREQ(record.resultFile, target.c_str());
    EXPECT_EQ(ReadFile(target), kPage);
    // With a name given by the caller, the library makes no file of its own.
    EXPECT_TRUE(TrbFiles().empty());
}

TEST_F(HttpClientTest, A404IsKeptWholeWithItsHeader) {
    ASSERT_EQ(Get(Nginx().baseUrl() + "/missing.html"), 1);
    std::string response = Result();
    EXPECT_TRUE(response.starts_with("HTTP/1.1 404 ")) << response;
    EXPECT_NE(response.find("\r\n\r\n<html>"), std::string::npos);
    // When the header is kept, contentLength counts it along with the body. It is the size of the
    // result file, not the number the server sent.
    EXPECT_EQ(record.contentLength, response.size());
    EXPECT_STREQ(record.contentType, "");
}

// The status comes from the library, never from the result file, whose
// body may look like a header.
TEST_F(HttpClientTest, TheLastHttpStatusIsTheFinalResponses) {
    struct Case {
        std::string url;
        int32_t status;
    };
    // The last two entries expect 0 straight after fetches that gave 200, so a status left over
    // from an earlier request would show. Neither has an HTTP status to report: one response is
    // not HTTP, and the file URL involves no server.
    const Case cases[] = {
        {Nginx().baseUrl() + "/a.html", 200},        {Nginx().baseUrl() + "/missing.html", 404},
        {Nginx().baseUrl() + "/old.html", 200},  // after its 302
        {ScriptServer() + "/status-like-body", 200}, {ScriptServer() + "/binary-status", 0},
        {"file://localhost/no/such/file.html", 0},
    };
    for (const Case& c : cases) {
        record = {};
        ASSERT_EQ(Get(c.url), 1) << c.url;
        EXPECT_EQ(trovel.UtlGetLastHttpStatus(), c.status) << c.url;
    }
}

TEST_F(HttpClientTest, A302IsFollowedAndTheFirstResponseDeleted) {
    ASSERT_EQ(Get(Nginx().baseUrl() + "/old.html"), 1);
    // The record names the address the body came from, not the one asked for.
    EXPECT_EQ(std::string(record.url), Nginx().baseUrl() + "/a.html");
    EXPECT_EQ(Result(), kPage);
    EXPECT_EQ(TrbFiles(), std::vector<std::string>{record.resultFile});
}

TEST_F(HttpClientTest, SendsAnHttp11RequestWithTheHostHeader) {
    ASSERT_EQ(trovel.SetUserAgent("Varox_Gatherix"), 1);
    ASSERT_EQ(Get(ScriptServer() + "/echo"), 1);
    std::string host = ScriptServer().substr(7);
    // The request is compared whole, so the order of the lines, their spelling and the single
    // empty line at the end are all fixed by this test. A new default header has to be added here
    // and in the test of the caller's header lines.
    EXPECT_EQ(Result(), "GET /echo HTTP/1.1\r\nHost: " + host +
                            "\r\nUser-Agent: Varox_Gatherix\r\nAccept: */*\r\nAccept-Encoding: "
                            "gzip, deflate\r\nConnection: keep-alive\r\n\r\n");
}

TEST_F(HttpClientTest, PercentEncodesWhatCannotStandInARequestLine) {
    ASSERT_EQ(trovel.SetUserAgent("agent"), 1);
    // The line break would end the request line and start a header of the caller's making.
    // Encoded, CR LF becomes %0D%0A and the space %20, while the colon stays, so everything
    // remains one request target.
    ASSERT_EQ(Get(ScriptServer() + "/echo\r\nX-Injected: 1"), 1);
    EXPECT_TRUE(Result().starts_with("GET /echo%0D%0AX-Injected:%201 HTTP/1.1\r\n")) << Result();
}

TEST_F(HttpClientTest, FollowsRedirectionChainsUpToTenDeep) {
    // The number in the path counts down with each hop: from /redirect/10 it takes ten
    // redirections to reach /redirect/0, which is just within the limit. The next test starts at
    // 11 and fails.
    ASSERT_EQ(Get(ScriptServer() + "/redirect/10"), 1);
    EXPECT_EQ(std::string(record.url), ScriptServer() + "/redirect/0");
    EXPECT_EQ(Result(), "<p>end of chain</p>");
    // Ten responses came before the final one, and none of them may leave its file.
    EXPECT_EQ(TrbFiles().size(), 1u);
}

TEST_F(HttpClientTest, RedirectionsThatCannotBeFollowedFailWithError4) {
    // One hop too many, a loop, a redirection without a Location, and Locations the library will
    // not accept all end alike: a return of 0, error 4, an empty resultFile and no file on disk.
    for (const char* path : {"/redirect/11", "/loop", "/no-location", "/control-location/0d",
                             "/control-location/09", "/control-location/7f"}) {
        SCOPED_TRACE(path);
        record = {};
        EXPECT_EQ(Get(ScriptServer() + path), 0);
        EXPECT_EQ(trovel.UtlGetLastError(), 4u);
        EXPECT_STREQ(record.resultFile, "");
        EXPECT_TRUE(TrbFiles().empty());
    }
}

TEST_F(HttpClientTest, A303IsAcceptedButNotFollowed) {
    // Fetched with following still on, yet url stays the address asked for and the 303's own body
    // is the result.
    ASSERT_EQ(Get(ScriptServer() + "/status/303"), 1);
    EXPECT_EQ(std::string(record.url), ScriptServer() + "/status/303");
    EXPECT_EQ(Result(), "<p>status 303</p>");
}

// A caller that checks each hop itself gets the redirection as it came.
TEST_F(HttpClientTest, WithoutFollowingEveryRedirectionIsTheResult) {
    trovel.SetFollowRedirections(0);
    struct Case {
        std::string path;
        int32_t status;
        std::string location;
    };
    // Includes 303, which is not followed in any case, and a 302 without a Location, which fails
    // when following is on but is an ordinary result here. The Location is expected as the server
    // sent it: "/redirect/0" stays relative.
    const Case cases[] = {
        {"/moved/301", 301, "/redirect/0"},
        {"/moved/302", 302, "/redirect/0"},
        {"/moved/303", 303, "/redirect/0"},
        {"/moved/307", 307, "/redirect/0"},
        {"/moved/308", 308, "/redirect/0"},
        {"/long-location", 301, ScriptServer() + "/redirect/0?" + std::string(100, 'x')},
        {"/no-location", 302, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        record = {};
        ASSERT_EQ(Get(ScriptServer() + c.path), 1);
        EXPECT_EQ(std::string(record.url), ScriptServer() + c.path);
        EXPECT_EQ(trovel.UtlGetLastHttpStatus(), c.status);
        // Large enough for the longest case, about 134 characters, so that nothing is cut. The
        // buffer starts uninitialised, and the comparison after the call relies on the library
        // storing an empty string when the field is missing.
        char location[512];
        EXPECT_EQ(trovel.UtlGetLastHttpField("Location", location, sizeof location),
                  c.location.empty() ? 0 : 1);
        EXPECT_EQ(std::string(location), c.location);
        EXPECT_EQ(TrbFiles(), std::vector<std::string>{record.resultFile});
        // The next round again expects exactly one file, so this one has to go first.
        unlink(record.resultFile);
    }
}

TEST_F(HttpClientTest, HeaderFieldsOfTheLastResponseAreFound) {
    ASSERT_EQ(Get(ScriptServer() + "/retry-after/120"), 1);
    EXPECT_EQ(trovel.UtlGetLastHttpStatus(), 503);
    char value[8];
    // Field names match in any case, but only as a whole: "Retry" further down does not find
    // Retry-After.
    EXPECT_EQ(trovel.UtlGetLastHttpField("retry-after", value, sizeof value), 1);
    EXPECT_STREQ(value, "120");
    // The value "text/html" needs ten bytes with its terminator and the buffer has eight. Seven
    // characters and the terminator are stored, and the call still returns 1, so the return value
    // does not tell a caller that the value was cut.
    EXPECT_EQ(trovel.UtlGetLastHttpField("CONTENT-TYPE", value, sizeof value), 1);
    EXPECT_STREQ(value, "text/ht");  // cut to the buffer
    EXPECT_EQ(trovel.UtlGetLastHttpField("Retry", value, sizeof value), 0);
    EXPECT_STREQ(value, "");

    // A response that is not HTTP has no fields, nor has a failed request.
    ASSERT_EQ(Get(ScriptServer() + "/garbage"), 1);
    EXPECT_EQ(trovel.UtlGetLastHttpField("content-type", value, sizeof value), 0);
    // The refused connection brings no response, and the fields of an earlier one must not be
    // found in its place.
    EXPECT_EQ(Get(RefusingServer() + "/a.html"), 0);
    EXPECT_EQ(trovel.UtlGetLastHttpField("content-type", value, sizeof value), 0);
}

// A peer on the first free one-digit port of 127.0.0.1 (below 1024: root
// only) that answers one request with the request itself; port() is 0 when
// none could be had.
class OneDigitPortPeer {
  public:
    // Tries ports 1 to 9 until one can be bound and listened on, closing the socket after each
    // failure. The thread starts only once port_ is set, so a port() other than 0 also means there
    // is a thread to join.
    OneDigitPortPeer() {
        for (int port = 1; port <= 9 && port_ == 0; ++port) {
            listener_ = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address = LoopbackAddress(port);
            if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                listen(listener_, 1) == 0) {
                port_ = port;
            } else {
                close(listener_);
                listener_ = -1;
            }
        }
        if (port_) {
            answering_ = std::thread([this] { answer(); });
        }
    }
    // The order matters. The shutdown wakes the thread if no client ever came, the join waits
    // until it has stopped using listener_, and only then is the descriptor closed. With no port
    // there is neither a thread nor an open socket left.
    ~OneDigitPortPeer() {
        if (port_) {
            shutdown(listener_, SHUT_RDWR);  // ends an accept still waiting
            answering_.join();
            close(listener_);
        }
    }
    int port() const { return port_; }

  private:
    // Runs on the peer's thread and serves a single connection. A negative result from accept is
    // the normal way out when the destructor shuts the listener down.
    void answer() {
        int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0) {
            return;
        }
        std::string request;
        char buffer[1024];
        // Reads until the empty line that ends a request header, since one read may bring only
        // part of it. A closed connection or a read error also ends the loop, and whatever has
        // arrived is sent back.
        for (ssize_t got; request.find("\r\n\r\n") == std::string::npos &&
                          (got = read(connection, buffer, sizeof buffer)) > 0;) {
            request.append(buffer, static_cast<size_t>(got));
        }
        // The length is that of the echoed request, which forms the body. With a Content-Type
        // present the library strips the response header, so Result() is the request alone.
        std::string response = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                               std::to_string(request.size()) + "\r\nConnection: close\r\n\r\n" +
                               request;
        (void)!write(connection, response.data(), response.size());
        close(connection);
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread answering_;
};

// The port named is the port, however short; not the scheme's own.
TEST_F(HttpClientTest, APortOfOneDigitIsThePortNamed) {
    OneDigitPortPeer peer;
    if (peer.port() == 0) {
        GTEST_SKIP() << "no one-digit port to listen on (they need root)";
    }
    std::string hostPort = "127.0.0.1:" + std::to_string(peer.port());
    ASSERT_EQ(Get("http://" + hostPort + "/one-digit"), 1);
    EXPECT_NE(Result().find("GET /one-digit HTTP/1.1\r\n"), std::string::npos) << Result();
    EXPECT_NE(Result().find("Host: " + hostPort + "\r\n"), std::string::npos) << Result();
}

TEST_F(HttpClientTest, SendsTheCallersHeaderLinesWithTheirValuesKeptOutOfTraces) {
    ASSERT_EQ(trovel.SetUserAgent("agent"), 1);
    // Lines are separated by CR LF, with none after the last. The tab after the second colon is
    // there to show that values go out unchanged.
    ASSERT_EQ(trovel.SetRequestHeaders("Cookie: session=secret\r\nX-Token:\tabc"), 1);
    RecordingWindow traceWindow;
    ASSERT_EQ(trovel.TraceToWindow(1, traceWindow.handle()), 1);
    trovel.TraceNetTransactions(1);
    ASSERT_EQ(Get(ScriptServer() + "/echo"), 1);
    // The caller's lines follow the library's own, directly before the empty line.
    EXPECT_EQ(Result(), "GET /echo HTTP/1.1\r\nHost: " + ScriptServer().substr(7) +
                            "\r\nUser-Agent: agent\r\nAccept: */*\r\nAccept-Encoding: gzip, "
                            "deflate\r\nConnection: keep-alive\r\nCookie: session=secret\r\n"
                            "X-Token:\tabc\r\n\r\n");
    trovel.TraceNetTransactions(0);
    // Lets the window take in trace lines still waiting in its queue before its texts are read.
    platform::PumpWindowMessages(traceWindow.handle());
    std::string trace;
    for (const std::string& line : traceWindow.texts(TROVEL_TRACE_LINE_MESSAGE)) {
        trace += line;
    }
    // The trace shows that the header was sent, by its name, but stars replace the value.
    EXPECT_NE(trace.find("Cookie: ****"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("secret"), std::string::npos) << trace;
    trovel.TraceToWindow(0, 0);

    // A stray CR or LF, a closing line break and an empty line in the middle are refused because
    // each could end a line or the whole header early. The last entry, 4101 characters, is refused
    // for its length. A refusal returns 0 and leaves the earlier lines in force, as the fetch
    // after the loop shows.
    for (const std::string& bad :
         {std::string("No colon"), std::string("Bad Name: x"), std::string(": no name"),
          std::string("X-A: cr\rin value"), std::string("X-A: lf\nin value"),
          std::string("X-A: 1\r\n"), std::string("X-A: 1\r\n\r\nX-B: 2"),
          "X-A: " + std::string(4096, 'v')}) {
        EXPECT_EQ(trovel.SetRequestHeaders(bad.c_str()), 0) << bad;
    }
    record = {};
    ASSERT_EQ(Get(ScriptServer() + "/echo"), 1);
    EXPECT_NE(Result().find("Cookie: session=secret\r\n"), std::string::npos);  // still set

    // A null pointer is a valid argument and removes the lines set before.
    ASSERT_EQ(trovel.SetRequestHeaders(nullptr), 1);
    record = {};
    ASSERT_EQ(Get(ScriptServer() + "/echo"), 1);
    EXPECT_EQ(Result().find("Cookie"), std::string::npos);
}

TEST_F(HttpClientTest, ResolvesRelativeAndLongLocations) {
    ASSERT_EQ(Get(ScriptServer() + "/relative-redirect"), 1);
    EXPECT_EQ(std::string(record.url), ScriptServer() + "/redirect/0");
    EXPECT_EQ(Result(), "<p>end of chain</p>");

    record = {};
    ASSERT_EQ(Get(ScriptServer() + "/query-redirect"), 1);
    // The new address keeps the path of the old one and differs only in its query.
    EXPECT_EQ(std::string(record.url), ScriptServer() + "/query-redirect?step=2");
    EXPECT_EQ(Result(), "<p>arrived with a query</p>");

    record = {};
    ASSERT_EQ(Get(ScriptServer() + "/long-location"), 1);
    EXPECT_EQ(std::string(record.url), ScriptServer() + "/redirect/0?" + std::string(100, 'x'));
}

TEST_F(HttpClientTest, KeepsTheHeaderWhenItNamesNoKnownField) {
    // Nothing says what the document is, so it is kept whole.
    ASSERT_EQ(Get(ScriptServer() + "/no-known-headers"), 1);
    EXPECT_EQ(Result(), "HTTP/1.0 200 OK\r\nX-Thing: one\r\nServer: script\r\n\r\nplain body");
}

TEST_F(HttpClientTest, ReadsHeadersOfToday) {
    // Cookies first: the Content-Type lies far beyond the first lines.
    ASSERT_EQ(Get(ScriptServer() + "/long-header/3000"), 1);
    EXPECT_STREQ(record.contentType, "text/html");
    EXPECT_EQ(Result(), "<p>after a long header</p>");
}

TEST_F(HttpClientTest, AHeaderThatDoesNotEndInItsFirst64KiBFailsTheFetch) {
    // The first header runs past 65536 bytes, the second breaks off before its end. Both are
    // reported as error 5 followed by the general 4.
    for (const char* path : {"/long-header/70000", "/cut-header"}) {
        SCOPED_TRACE(path);
        record = {};
        RecordingWindow window;
        trovel.SetProgressMeterHwnd(window.handle());
        EXPECT_EQ(Get(ScriptServer() + path), 0);
        EXPECT_EQ(window.errorIds(), (std::vector<uintptr_t>{5, 4}));
        EXPECT_STREQ(record.resultFile, "");
        EXPECT_TRUE(TrbFiles().empty());
        // The window is destroyed at the end of each round, so the library has to let go of its
        // handle first.
        trovel.SetProgressMeterHwnd(0);
    }
}

TEST_F(HttpClientTest, TheBodyComesOutWholeWhereverTheHeaderEndsInTheBlocks) {
    // The server cuts its response at these offsets from the end of its
    // header, a moment apart: inside the empty line, right after it, in the
    // body, or not at all, so that the body starts in the header's block.
    for (const char* cuts : {"crlf/", "crlf/-4", "crlf/-3", "crlf/-2", "crlf/-1", "crlf/0",
                             "crlf/1", "crlf/-40,-2,5", "lf/-2", "lf/-1", "lf/0", "lf/1"}) {
        SCOPED_TRACE(cuts);
        record = {};
        ASSERT_EQ(Get(ScriptServer() + "/split/" + cuts), 1);
        EXPECT_EQ(Result(), "<p>body in pieces</p>");
        EXPECT_STREQ(record.contentType, "text/html");
        EXPECT_EQ(record.contentLength, 21u);
        EXPECT_EQ(TrbFiles(), std::vector<std::string>{record.resultFile});
        unlink(record.resultFile);
    }
}

TEST_F(HttpClientTest, ResponsesThatAreNotHttpAreReturnedWhole) {
    for (const char* path : {"/binary-status", "/garbage"}) {
        SCOPED_TRACE(path);
        record = {};
        ASSERT_EQ(Get(ScriptServer() + path), 1);
        // Nothing is stripped, so the length is that of everything received, and there is no
        // header to take a type from.
        EXPECT_EQ(record.contentLength, Result().size());
        EXPECT_STREQ(record.contentType, "");
    }
}

TEST_F(HttpClientTest, ReadsDatesOfEveryHttpForm) {
    ASSERT_EQ(Get(ScriptServer() + "/old-dates"), 1);
    // Both forms give the same moment in seconds since 1970. The two-digit year 94 is read as
    // 1994.
    EXPECT_EQ(record.date, 784111777);     // Sunday, 06-Nov-94 08:49:37 GMT
    EXPECT_EQ(record.expires, 784111777);  // Sun, 06 Nov 1994 08:49:37 GMT
    EXPECT_EQ(record.lastModified, -1);
}

TEST_F(HttpClientTest, ABodyCutShortFailsTheFetch) {
    // Part of the body did arrive, but a partial file is neither returned nor left on disk.
    EXPECT_EQ(Get(ScriptServer() + "/close-early"), 0);
    EXPECT_EQ(trovel.UtlGetLastError(), 4u);
    EXPECT_TRUE(TrbFiles().empty());
}

TEST_F(HttpClientTest, ConnectionFailuresReportHostErrorsThen4) {
    RecordingWindow window;
    trovel.SetProgressMeterHwnd(window.handle());
    EXPECT_EQ(Get(RefusingServer() + "/a.html"), 0);
    // The connection failure is reported twice as error 1 before the closing 4. The window
    // receives all three, while UtlGetLastError gives a single number.
    EXPECT_EQ(window.errorIds(), (std::vector<uintptr_t>{1, 1, 4}));
    EXPECT_EQ(window.texts(TROVEL_ERROR_TEXT_MESSAGE).front(), "Unable to connect to host.");
    // The last status text is a single space, which blanks the status line after the failure.
    EXPECT_EQ(window.texts(TROVEL_STATUS_TEXT_MESSAGE).back(), " ");
    EXPECT_TRUE(TrbFiles().empty());
}

TEST_F(HttpClientTest, GetInfoFillsTheFieldsAndKeepsNoFile) {
    ASSERT_EQ(trovel.GetInfo((Nginx().baseUrl() + "/a.html").c_str(), &record), 1);
    EXPECT_STREQ(record.contentType, "text/html");
    EXPECT_EQ(record.contentLength, kPage.size());
    EXPECT_STREQ(record.resultFile, "");
    EXPECT_TRUE(TrbFiles().empty());

    record = {};
    EXPECT_EQ(trovel.GetInfo("gopher://h/1", &record), 0);
}

// GetInfo neither writes into a file the caller names nor deletes one, also
// when a server redirects it to a local file.
TEST_F(HttpClientTest, GetInfoLeavesTheCallersFiles) {
    TempDir dir;
    std::string own = dir.file("own.txt");
    WriteFile(own, "mine");
    // The second URL redirects to the caller's own file. A fetch that ends at a file URL names the
    // local file itself as its result, so deleting the result without asking whose it is would
    // delete own.txt.
    const std::string urls[] = {Nginx().baseUrl() + "/a.html", ScriptServer() + "/to-file" + own};
    for (const std::string& url : urls) {
        record = {};
        strcpy(record.resultFile, own.c_str());
        EXPECT_EQ(trovel.GetInfo(url.c_str(), &record), 1) << url;
        // The name the caller put in is cleared as well, since GetInfo has no result file to
        // offer.
        EXPECT_STREQ(record.resultFile, "");
        EXPECT_EQ(ReadFile(own), "mine") << url;
        EXPECT_TRUE(TrbFiles().empty()) << url;
    }
}

TEST_F(HttpClientTest, GetInfoFollowsRedirectionsAndKeepsNoFile) {
    struct Case {
        std::string url;
        std::string location;
    };
    const Case redirections[] = {
        {Nginx().baseUrl() + "/old.html", Nginx().baseUrl() + "/a.html"},  // 302
        {ScriptServer() + "/long-location",
         ScriptServer() + "/redirect/0?" + std::string(100, 'x')},  // 301
    };
    for (const Case& c : redirections) {
        SCOPED_TRACE(c.url);
        record = {};
        ASSERT_EQ(trovel.GetInfo(c.url.c_str(), &record), 1);
        EXPECT_EQ(std::string(record.url), c.location);
        EXPECT_STREQ(record.contentType, "text/html");
        EXPECT_GT(record.contentLength, 0u);
        EXPECT_STREQ(record.resultFile, "");
        EXPECT_TRUE(TrbFiles().empty());
    }

    record = {};
    // A redirection without a Location fails here just as it does for a Get.
    EXPECT_EQ(trovel.GetInfo((ScriptServer() + "/no-location").c_str(), &record), 0);
    EXPECT_EQ(trovel.UtlGetLastError(), 4u);
    EXPECT_STREQ(record.resultFile, "");
    EXPECT_TRUE(TrbFiles().empty());
}

TEST_F(HttpClientTest, PostsTextAndFilesWholeWithTheirLength) {
    ASSERT_EQ(trovel.SetUserAgent("agent"), 1);
    // That makes 211 characters: two full pieces and one of 51.
    std::string form = "name=value&" + std::string(200, 'f');  // several 80-character pieces
    // The last argument tells how the one before it is read: 0 posts the text itself, 1 posts the
    // contents of the file it names.
    ASSERT_EQ(trovel.PostThisURL((ScriptServer() + "/echo").c_str(), &record, form.c_str(), 0), 1);
    std::string echoed = Result();
    EXPECT_TRUE(echoed.starts_with("POST /echo HTTP/1.1\r\n"));
    EXPECT_NE(
        echoed.find("\r\nContent-type: application/x-www-form-urlencoded\r\nContent-length: " +
                    std::to_string(form.size()) + "\r\n\r\n" + form),
        std::string::npos)
        << echoed;

    TempDir dir;
    std::string data(3000, 'd');
    WriteFile(dir.file("form"), data);
    record = {};
    ASSERT_EQ(trovel.PostThisURL((ScriptServer() + "/echo").c_str(), &record,
                                 dir.file("form").c_str(), 1),
              1);
    // Checking the end of the echo shows that the body follows the empty line at once and has
    // nothing after it.
    EXPECT_TRUE(Result().ends_with("Content-length: 3000\r\n\r\n" + data));

    record = {};
    // A file that cannot be read fails the call with error 24 instead of posting an empty body.
    EXPECT_EQ(trovel.PostThisURL((ScriptServer() + "/echo").c_str(), &record,
                                 dir.file("missing").c_str(), 1),
              0);
    EXPECT_EQ(trovel.UtlGetLastError(), 24u);
    EXPECT_EQ(trovel.PostThisURL("gopher://h/1", &record, "x", 0), 0);
    EXPECT_EQ(trovel.UtlGetLastError(), 24u);
}

TEST_F(HttpClientTest, ProxyRequestsNameTheWholeUrl) {
    std::string proxy = ScriptServer().substr(7);  // 127.0.0.1:port
    ASSERT_EQ(trovel.SetUserAgent("agent"), 1);
    RecordingWindow traceWindow;
    ASSERT_EQ(trovel.TraceToWindow(1, traceWindow.handle()), 1);
    trovel.TraceDetails(1);
    // The URL's scheme does not matter to the library here: an ftp address is requested over HTTP
    // from the proxy. The record's host and port are the proxy's, the selector is the whole URL,
    // and the Host line names the server behind it, port included.
    ASSERT_EQ(trovel.GoGetThisURLbyProxy(proxy.c_str(), "ftp://files.example:2121/echo", &record),
              1);
    EXPECT_STREQ(record.host, "127.0.0.1");
    EXPECT_EQ(std::string(record.port), proxy.substr(proxy.find(':') + 1));
    EXPECT_STREQ(record.selector, "ftp://files.example:2121/echo");
    EXPECT_TRUE(Result().starts_with(
        "GET ftp://files.example:2121/echo HTTP/1.1\r\nHost: files.example:2121\r\n"))
        << Result();
    platform::PumpWindowMessages(traceWindow.handle());
    std::vector<std::string> trace = traceWindow.texts(TROVEL_TRACE_LINE_MESSAGE);
    EXPECT_NE(std::find(trace.begin(), trace.end(), "Trovel.dll --> Proxy Host: " + proxy + " "),
              trace.end());
    trovel.TraceToWindow(0, 0);

    // Refused in turn: an empty name, one of 257 characters, a port of eight digits, a host of 64
    // characters and a host with a space.
    for (const std::string& bad :
         std::vector<std::string>{std::string(), std::string(257, 'p'), "h:12345678",
                                  std::string(64, 'h') + ":80", std::string("a b:80")}) {
        record = {};
        EXPECT_EQ(trovel.GoGetThisURLbyProxy(bad.c_str(), "http://h/", &record), 0);
    }
}

TEST_F(HttpClientTest, AFileUrlNamesTheLocalFileUnchecked) {
    // A return of 1 does not mean that the file exists: the path after the host is handed back as
    // it stands. Such a resultFile is no temporary file of the library's.
    ASSERT_EQ(Get("file://localhost/no/such/file.html"), 1);
    EXPECT_STREQ(record.resultFile, "/no/such/file.html");
}

}  // namespace
}  // namespace gtrx::test
