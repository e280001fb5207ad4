#include "engine/trovel_network.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/url_resolution.h"
#include "foundation/field_text.h"
#include "tests/engine/fake_library.h"
#include "tests/engine/run_doubles.h"
#include "tests/support/temp_dir.h"

namespace gtrx {
namespace {

using Strings = std::vector<std::string>;

// A run whose network is the real TrovelNetwork over a scripted library.
class TrovelNetworkTest : public testing::Test {
  protected:
    TrovelNetworkTest() { EXPECT_TRUE(InitRun(*run, settings).ok()); }

    // Parses at level 0. ParseUrl throws on a malformed URL, so a mistyped test URL ends the test
    // instead of giving an empty entry.
    UrlEntry entry(const std::string& url) {
        UrlEntry parsed;
        ParseUrl(parsed, 0, url);
        return parsed;
    }
    // The front end is given a pointer to target's text, so target has to live through the fetch;
    // it does so until this function returns. Tests that call the network directly skip this
    // announcement.
    bool fetch(const std::string& url, FetchRecord& record) {
        UrlEntry target = entry(url);
        frontEnd.SetCurrentFetchUrl(&target.urlText);
        return network.FetchDocument(*run, record, target);
    }
    // The library delivers a file and the URL it finally fetched.
    void deliver(const std::string& file, const std::string& finalUrl = "") {
        // The strings are captured by value because the script runs long after deliver() has
        // returned. The 1 it returns stands for success; the retry test returns 0 for a failed
        // attempt.
        library.attempt = [=](FetchRecord& record) {
            CopyField(record.resultFile, file);
            CopyField(record.url, finalUrl);
            return 1;
        };
    }

    // The order of these members matters. The network is built from library and frontEnd, and the
    // run from frontEnd, network and output, so each must come after what it uses. Destruction
    // goes the other way and takes the run first.
    test::TempDir dir;
    JobSettings settings = test::TestSettings();
    test::FakeLibrary library;
    test::RecordingFrontEnd frontEnd;
    TrovelNetwork network{library.entryPoints(), frontEnd};
    test::FakeOutput output;
    std::unique_ptr<RetrievalRun> run = CreateRun(frontEnd, network, output);
};

TEST_F(TrovelNetworkTest, FtpLogsInAnonymouslyAndLosesTheSecondSlashOfItsUrl) {
    struct Case {
        std::string url;
        std::string finalUrl;
        std::string corrected;
        std::string login;
        std::string password;
    } cases[] = {
        {"ftp://f/pub/", "ftp://f/pub//", "ftp://f/pub/", "Anonymous", "tester@example.org"},
        {"ftp://f/a.txt", "ftp://f/a.txt", "ftp://f/a.txt", "Anonymous", "tester@example.org"},
        {"http://h/x//", "http://h/x//", "http://h/x//", "", ""},
    };
    for (const Case& c : cases) {
        test::WriteFile(dir.file("fetched"), "x");
        deliver(dir.file("fetched"), c.finalUrl);
        FetchRecord record;
        EXPECT_TRUE(fetch(c.url, record)) << c.url;
        EXPECT_EQ(FieldText(record.url), c.corrected);
        // Stops the test here when no request was made, as back() on an empty vector is undefined.
        ASSERT_FALSE(library.records.empty());
        EXPECT_EQ(FieldText(library.records.back().loginId), c.login) << c.url;
        EXPECT_EQ(FieldText(library.records.back().password), c.password) << c.url;
        // Stays 0 for a file the library fetched, against 1 for a file URL, whose file belongs to
        // the user.
        EXPECT_EQ(record.callerFlag, 0u);
    }
}

// A session per server keeps its connection between requests; a request
// carries the run's limits on a transfer's time and a document's size.
TEST_F(TrovelNetworkTest, EachServerHasItsSessionAndEachRequestTheRunsLimits) {
    settings.transfer_timeout = 30;
    settings.max_output_size = 2048;
    EXPECT_TRUE(InitRun(*run, settings).ok());
    test::WriteFile(dir.file("fetched"), "x");
    deliver(dir.file("fetched"));
    for (const char* url : {"http://a/1", "http://b/1", "http://a/2", "https://a/3"}) {
        FetchRecord record;
        EXPECT_TRUE(fetch(url, record)) << url;
    }
    EXPECT_EQ(library.sessionsOpened, 3);
    EXPECT_EQ(library.requestOptions.back().transferTimeoutMs, 30000u);
    EXPECT_EQ(library.requestOptions.back().maxDocumentBytes, 2048u * 1024);
    for (const char* url :
         {"http://c/", "http://d/", "http://e/", "http://f/", "http://g/", "http://h/"}) {
        FetchRecord record;
        EXPECT_TRUE(fetch(url, record)) << url;
    }
    EXPECT_EQ(library.sessionsOpen, static_cast<int>(NetSessions::kMaxIdleSessions));
}

// https goes through the HTTP proxy as http does (the library tunnels), and
// asks for the robots file over https.
TEST_F(TrovelNetworkTest, HttpsTakesTheProxyAndItsOwnRobotsFile) {
    JobSettings withProxy = settings;
    withProxy.http_proxy = "proxy:3128";
    std::unique_ptr<RetrievalRun> proxied = CreateRun(frontEnd, network, output);
    EXPECT_TRUE(InitRun(*proxied, withProxy).ok());
    test::WriteFile(dir.file("fetched"), "x");
    deliver(dir.file("fetched"));
    UrlEntry robots = entry("https://h/robots.txt");
    FetchRecord record;
    EXPECT_EQ(network.FetchRobots(*proxied, record, robots), RobotsFetch::Fetched);
    for (const char* url : {"https://h/a.html", "gopher://g/1"}) {
        UrlEntry target = entry(url);
        EXPECT_TRUE(network.FetchDocument(*proxied, record, target)) << url;
    }
    EXPECT_EQ(library.requests, (Strings{"proxy:3128 https://h/robots.txt",
                                         "proxy:3128 https://h/a.html", "gopher://g/1"}));
}

// Whether a reply is an error is the library's word, not what the file
// holds: a page may begin like a status line.
TEST_F(TrovelNetworkTest, HttpErrorStatusComesFromTheLibrary) {
    settings.logfile = dir.file("run.log");
    EXPECT_TRUE(InitRun(*run, settings).ok());
    struct Case {
        int32_t status;
        std::string reply;
        bool fetched;
    } cases[] = {
        {200, "HTTP/1.0 404 Not Found\r\n\r\nabout status lines", true},
        {404, "HTTP/1.1 404 Not Found\r\nServer: x\r\n\r\n<p>gone", false},
        {500, "", false},
        {0, "no status line at all", true},
    };
    for (const Case& c : cases) {
        test::WriteFile(dir.file("fetched"), c.reply);
        deliver(dir.file("fetched"));
        library.httpStatus = c.status;
        FetchRecord record;
        EXPECT_EQ(fetch("http://h/a.html", record), c.fetched) << c.status;
        EXPECT_EQ(std::filesystem::exists(dir.file("fetched")), c.fetched) << c.status;
    }
    run->log.close();
    EXPECT_EQ(test::ReadFile(dir.file("run.log")), "HTTP/1.1 404 Not Found\r\nHTTP status 500\r\n");
    EXPECT_EQ(frontEnd.fetchProblems, (Strings{"HTTP/1.1 404 Not Found", "HTTP status 500"}));
}

// A robots file the server lacks is no restriction; one it cannot give
// (a server error, or no answer) keeps the run off the server.
TEST_F(TrovelNetworkTest, RobotsFetchTellsAMissingFileFromAnUnreachableOne) {
    struct Case {
        int32_t status;
        bool hostAnswers;
        RobotsFetch outcome;
    } cases[] = {
        {200, true, RobotsFetch::Fetched},     {404, true, RobotsFetch::Missing},
        {410, true, RobotsFetch::Missing},     {401, true, RobotsFetch::Missing},
        {500, true, RobotsFetch::Unreachable}, {503, true, RobotsFetch::Unreachable},
        {0, false, RobotsFetch::Unreachable},
    };
    for (const Case& c : cases) {
        test::WriteFile(dir.file("fetched"), "User-agent: *\n");
        library.httpStatus = c.status;
        library.attempt = [&](FetchRecord& record) {
            if (!c.hostAnswers) {
                frontEnd.hostFailureSeen = true;
                return 0;
            }
            CopyField(record.resultFile, dir.file("fetched"));
            return 1;
        };
        UrlEntry robots = entry("http://h/robots.txt");
        FetchRecord record;
        EXPECT_EQ(network.FetchRobots(*run, record, robots), c.outcome) << c.status;
    }
}

// The run follows redirections itself: the library is told not to, and a
// redirection is a failed fetch that tells where it points, with nothing
// logged and nothing left behind.
TEST_F(TrovelNetworkTest, ARedirectionIsNoDocumentButTellsItsLocation) {
    settings.logfile = dir.file("run.log");
    EXPECT_TRUE(InitRun(*run, settings).ok());
    for (int32_t status : {301, 302, 303, 307, 308}) {
        test::WriteFile(dir.file("fetched"), "HTTP/1.1 301 Moved\r\n\r\nmoved");
        deliver(dir.file("fetched"));
        library.httpStatus = status;
        library.httpFields = {{"location", "/new.html"}};
        FetchRecord record;
        EXPECT_FALSE(fetch("http://h/a.html", record)) << status;
        EXPECT_EQ(library.requestOptions.back().returnRedirections, 1);
        EXPECT_FALSE(std::filesystem::exists(dir.file("fetched"))) << status;
        HttpReply reply = network.LastHttpReply();
        EXPECT_EQ(reply.status, status);
        EXPECT_EQ(reply.location, "/new.html");
        EXPECT_TRUE(reply.redirects());
    }
    library.httpStatus = 503;
    library.httpFields = {{"retry-after", "120"}};
    FetchRecord record;
    EXPECT_FALSE(fetch("http://h/a.html", record));
    EXPECT_EQ(network.LastHttpReply().retryAfter, "120");
    EXPECT_FALSE(network.LastHttpReply().redirects());
    run->log.close();
    EXPECT_EQ(test::ReadFile(dir.file("run.log")), "HTTP status 503\r\n");
}

// Each request carries the settings' header lines and the cookies of its
// own server, never those of the request before.
TEST_F(TrovelNetworkTest, EachRequestGetsItsHeaderLinesAndItsServersCookies) {
    settings.logfile = dir.file("run.log");
    settings.headers = "X-Site: a\n\nX-Token: b";
    test::WriteFile(dir.file("cookies.txt"), ".h\tTRUE\t/\tFALSE\t0\tid\t7\n");
    settings.cookies = dir.file("cookies.txt");
    EXPECT_TRUE(InitRun(*run, settings).ok());
    FetchRecord record;
    fetch("http://www.h/a.html", record);
    fetch("http://k/a.html", record);
    EXPECT_EQ(library.headerLines,
              (Strings{"X-Site: a\r\nX-Token: b\r\nCookie: id=7", "X-Site: a\r\nX-Token: b"}));

    library.refuseHeaderLines = true;
    fetch("http://k/b.html", record);
    EXPECT_EQ(library.headerLines.back(), "");  // none rather than the last request's
    run->log.close();
    EXPECT_EQ(test::ReadFile(dir.file("run.log")),
              "Warning:  The header lines for \"http://k/b.html\" are too long to send; it is "
              "requested without them.\r\n");
}

// The library does not look at the local file; the fetch does.
TEST_F(TrovelNetworkTest, FileUrlMustNameARegularFileWhichIsNeverTheCallersToDelete) {
    test::WriteFile(dir.file("page.html"), "<p>12");
    std::filesystem::create_directory(dir.file("folder"));
    struct Case {
        std::string path;
        bool fetched;
    } cases[] = {
        {dir.file("page.html"), true},
        {dir.file("missing.html"), false},
        {dir.file("folder"), false},
    };
    for (const Case& c : cases) {
        // The library reports success for all three paths, so the refusal of the missing file and
        // of the folder has to come from the fetch itself.
        deliver(c.path, "file://localhost" + c.path);
        FetchRecord record;
        EXPECT_EQ(fetch("file://localhost" + c.path, record), c.fetched) << c.path;
        // The flag is expected on failure too, so a caller that cleans up after a failed fetch
        // does not delete the user's file.
        EXPECT_EQ(record.callerFlag, 1u) << c.path;
        if (c.fetched) {
            // "<p>12" is five bytes long.
            EXPECT_EQ(record.contentLength, 5u);
        }
    }
    EXPECT_EQ(test::ReadFile(dir.file("page.html")), "<p>12");
}

// A host that did not answer is tried once more, unless the person gave the
// transfer up meanwhile.
TEST_F(TrovelNetworkTest, NoRetryAfterSkipCurrentOrCancel) {
    for (bool cancel : {false, true}) {
        test::RecordingFrontEnd person;
        TrovelNetwork skipping(library.entryPoints(), person);
        library.requests.clear();
        // The script refers to person and cancel, which end with this turn of the loop. It is
        // replaced at the start of the next turn before anything is fetched.
        library.attempt = [&](FetchRecord&) {
            // Marks the failure as a host that did not answer, the kind that would be retried.
            // Without it the single request below would prove nothing about skip or cancel.
            person.hostFailureSeen = true;
            (cancel ? person.cancelled : person.skipRequested) = true;
            return 0;
        };
        FetchRecord record;
        UrlEntry target = entry("http://h/a.html");
        EXPECT_FALSE(skipping.FetchDocument(*run, record, target));
        EXPECT_EQ(library.requests, Strings{"http://h/a.html"}) << cancel;
        EXPECT_TRUE(person.statusTexts.empty()) << cancel;  // no "Retrying..."
    }
}

TEST_F(TrovelNetworkTest, NothingIsFetchedOnceCancelWasConfirmed) {
    frontEnd.cancelled = true;
    frontEnd.hostFailureSeen = true;  // left from an earlier fetch
    FetchRecord record;
    EXPECT_FALSE(fetch("http://h/a.html", record));
    // Not a host that did not answer.
    UrlEntry page = entry("http://h/");
    EXPECT_EQ(network.FetchRobots(*run, record, page), RobotsFetch::Missing);
    EXPECT_TRUE(library.requests.empty());
    EXPECT_EQ(frontEnd.currentFetchUrl, "");
}

// The second failure of a host asks whether to give it up, in an attended
// run only.
TEST_F(TrovelNetworkTest, HostNotRespondingAsksOnTheSecondFailure) {
    // Also the key under which the scripted answer is stored, so it has to match the text of the
    // box exactly.
    const std::string question =
        "\"h:81\" is not responding.\n\nSkip all remaining URLs from this host?";
    struct Case {
        uint32_t attend;
        int answer;
        // With No, the second failure asks and sets the host back to HostOk, so the third counts
        // as a first one and the fourth asks again: two questions. With Yes the host stays skipped
        // and is not asked about again. An unattended run does not even count the failure.
        std::vector<HostFailState> states;  // after each failure
        size_t questions;
    } cases[] = {
        {1, ButtonNo, {HostFailedOnce, HostOk, HostFailedOnce, HostOk}, 2},
        {1, ButtonYes, {HostFailedOnce, HostSkipped, HostSkipped}, 1},
        {0, ButtonYes, {HostOk, HostOk, HostOk}, 0},
    };
    for (const Case& c : cases) {
        // Changed without a new InitRun: the run sees the settings as they are when the failure
        // comes.
        settings.attend = c.attend;
        // The boxes pile up in the shared front end, so they are cleared to count those of this
        // case alone.
        frontEnd.boxes.clear();
        frontEnd.answers[question] = c.answer;
        CHost host("h:81", SchemeHttp);
        for (size_t n = 0; n < c.states.size(); ++n) {
            network.HostNotResponding(*run, host);
            EXPECT_EQ(host.failState, c.states[n]) << c.attend << " " << c.answer << " " << n;
        }
        EXPECT_EQ(frontEnd.boxes.size(), c.questions);
        for (const test::ShownBox& box : frontEnd.boxes) {
            EXPECT_EQ(box.request.text, question);
            EXPECT_EQ(box.request.buttons, MessageButtons::YesNo);
        }
    }
}

}  // namespace
}  // namespace gtrx
