// HTTP/1.1 connections kept between requests, and bodies framed by their
// length or in chunks, against nginx and the project's scripted server.
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/netlib/trovel_test.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

// One line of an nginx access log.
struct Logged {
    std::string uri;
    std::string connection;
    int request = 0;
};

std::vector<Logged> AccessLog(const NginxServer& nginx, size_t requests) {
    std::vector<Logged> logged;
    std::istringstream lines(nginx.awaitAccessLog(requests));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string time, method, status, bytes;
        Logged entry;
        fields >> time >> method >> entry.uri >> status >> bytes >> entry.connection >>
            entry.request;
        logged.push_back(entry);
    }
    return logged;
}

class HttpKeepAliveTest : public TrovelTest {
  protected:
    int Get(const std::string& url) {
        record = {};
        return trovel.GoGetThisURL(url.c_str(), &record);
    }
    // How many requests for path the scripted server has read.
    int Requests(const std::string& path) {
        FetchRecord counted{};
        std::string url = ScriptServer() + "/count" + path;
        EXPECT_EQ(trovel.GoGetThisURL(url.c_str(), &counted), 1);
        return std::stoi(ReadFile(counted.resultFile));
    }
};

TEST_F(HttpKeepAliveTest, OneConnectionCarriesASitesRequestsUntilTheServerClosesIt) {
    TempDir root;
    WriteFile(root.file("a.html"), "<p>a</p>");
    WriteFile(root.file("b.html"), "<p>b</p>");
    NginxServer nginx(root.path(),
                      "keepalive_timeout 1s;\nlocation = /old.html { return 302 /a.html; }");
    for (const char* path : {"/a.html", "/old.html", "/missing.html", "/b.html"}) {
        EXPECT_EQ(Get(nginx.baseUrl() + path), 1) << path;
    }
    EXPECT_EQ(Result(), "<p>b</p>");
    // Idle past the server's keep-alive time, the connection is gone.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(Get(nginx.baseUrl() + "/a.html"), 1);
    EXPECT_EQ(Result(), "<p>a</p>");

    std::vector<Logged> logged = AccessLog(nginx, 6);
    ASSERT_EQ(logged.size(), 6u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(logged[i].connection, logged[0].connection) << logged[i].uri;
        EXPECT_EQ(logged[i].request, static_cast<int>(i + 1)) << logged[i].uri;
    }
    EXPECT_NE(logged[5].connection, logged[0].connection);
    EXPECT_EQ(logged[5].request, 1);
}

TEST_F(HttpKeepAliveTest,
       AClosedKeptConnectionIsReplacedAndARequestThatReachedAnAnswerNeverGoesTwice) {
    // The server closes at once after its answer: the next request finds the
    // connection gone before it is sent.
    ASSERT_EQ(Get(ScriptServer() + "/kept/page/first"), 1);
    std::string first = Result();
    ASSERT_EQ(Get(ScriptServer() + "/kept/closing/second"), 1);
    EXPECT_EQ(Result(), first.substr(0, first.find(" request")) + " request 2");
    ASSERT_EQ(Get(ScriptServer() + "/kept/page/third"), 1);
    EXPECT_NE(Result(), first.substr(0, first.find(" request")) + " request 3");
    EXPECT_TRUE(Result().ends_with(" request 1")) << Result();

    // The server reads the request on the kept connection and closes without
    // a word: nothing of an answer came, so the GET goes once more.
    ASSERT_EQ(Get(ScriptServer() + "/kept/page/fourth"), 1);
    ASSERT_EQ(Get(ScriptServer() + "/kept/deaf/fifth"), 1);
    EXPECT_TRUE(Result().ends_with(" request 1")) << Result();
    EXPECT_EQ(Requests("/kept/deaf/fifth"), 2);

    // Part of the answer came before the close: the request fails and is not
    // sent again.
    ASSERT_EQ(Get(ScriptServer() + "/kept/page/sixth"), 1);
    size_t files = TrbFiles().size();
    RecordingWindow window;
    trovel.SetProgressMeterHwnd(window.handle());
    EXPECT_EQ(Get(ScriptServer() + "/kept/cut/seventh"), 0);
    trovel.SetProgressMeterHwnd(0);
    EXPECT_EQ(window.errorIds(), (std::vector<uintptr_t>{53, 4}));
    EXPECT_STREQ(record.resultFile, "");
    EXPECT_EQ(TrbFiles().size(), files);
    EXPECT_EQ(Requests("/kept/cut/seventh"), 1);
}

TEST_F(HttpKeepAliveTest, AChunkedBodyIsDecodedAndOneThatBreaksFailsTheFetch) {
    ASSERT_EQ(Get(ScriptServer() + "/kept/chunked/well"), 1);
    EXPECT_EQ(Result(), "<p>one and two</p>");
    EXPECT_STREQ(record.contentType, "text/html");
    EXPECT_EQ(record.contentLength, 18u);
    // The trailer read, the connection carries the next request.
    ASSERT_EQ(Get(ScriptServer() + "/kept/page/after-chunks"), 1);
    EXPECT_TRUE(Result().ends_with(" request 2")) << Result();

    struct Case {
        const char* kind;
        uintptr_t error;
    };
    const Case broken[] = {
        {"cut", 53},
        {"shorter", 53},
        {"no-end", 53},
        {"longer", 55},
    };
    for (const std::string& file : TrbFiles()) {
        unlink(file.c_str());
    }
    for (const Case& c : broken) {
        SCOPED_TRACE(c.kind);
        RecordingWindow window;
        trovel.SetProgressMeterHwnd(window.handle());
        EXPECT_EQ(Get(ScriptServer() + "/kept/chunked/" + c.kind), 0);
        trovel.SetProgressMeterHwnd(0);
        EXPECT_EQ(window.errorIds(), (std::vector<uintptr_t>{c.error, 4}));
        EXPECT_STREQ(record.resultFile, "");
        EXPECT_TRUE(TrbFiles().empty());
    }
}

TEST_F(HttpKeepAliveTest, AServerThatClosesWithoutAnswerFailsTheFetch) {
    RecordingWindow window;
    trovel.SetProgressMeterHwnd(window.handle());
    EXPECT_EQ(Get(ScriptServer() + "/no-reply"), 0);
    trovel.SetProgressMeterHwnd(0);
    EXPECT_EQ(window.errorIds(), (std::vector<uintptr_t>{54, 4}));
    EXPECT_TRUE(TrbFiles().empty());
}

}  // namespace
}  // namespace gtrx::test
