/*
 * Plays whole runs against doubles and checks the order of requests and waits, the log, the
 * message boxes and the final counts. A test scripts the run first: settings, the links each
 * document yields, the network's replies, and hooks that act in the middle of a fetch. It then
 * calls start() once, which carries the run to its end, and reads what was recorded. Links found
 * while a document is converted join the list behind it, so one start URL is enough to drive a run
 * over many entries. The network's event list holds hooks, robots requests, waits and fetches in
 * one sequence, which is what the timing tests rely on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/polite_fetch.h"
#include "engine/run_messages.h"
#include "foundation/error.h"
#include "tests/engine/run_doubles.h"
#include "tests/support/temp_dir.h"

namespace gtrx {
namespace {

using Strings = std::vector<std::string>;

// The log path is set in the constructor, so tests can change other settings freely before
// start(). The directory is declared first and outlives the fixture whose run writes into it.
class MainLoopTest : public testing::Test {
  protected:
    MainLoopTest() { fixture.settings.logfile = dir.file("run.log"); }

    std::string log() { return test::ReadFile(dir.file("run.log")); }
    Strings boxTexts() const {
        Strings texts;
        for (const auto& box : fixture.frontEnd.boxes) {
            texts.push_back(box.request.text);
        }
        return texts;
    }
    // Document requests in the order made, repeats included and robots files left out; a retried
    // URL therefore shows up twice.
    Strings fetches() const { return fixture.network.fetchedUrls(); }
    bool logHas(const std::string& text) { return log().find(text) != std::string::npos; }

    test::TempDir dir;
    test::RunFixture fixture{test::TestSettings("/dest.vff")};
};

TEST_F(MainLoopTest, RunLogHasHeaderPerUrlLinesAndStatistics) {
    // Relative links are resolved against the document's own URL. The second "b.html" is logged as
    // a duplicate and "d.zip" by its format, while "mailto:x" is dropped without a line in the
    // log.
    fixture.output.links["http://h/a.html"] = {"b.html", "c.html", "d.zip", "b.html", "mailto:x"};
    fixture.network.documents["http://h/c.html"].fetched = false;
    fixture.start("", "http://h/a.html");

    const std::string stars(39, '*');
    // Refusals of links come before the "Converted" line of the document that holds them, because
    // links are added while it is being converted and the line is written when that is done.
    EXPECT_EQ(log(),
              " \r\n"
              "Log file for Varox Gatherix 1.0\r\n"
              " \r\n" +
                  stars +
                  "\r\n"
                  " \r\n"
                  "Info:  Building initial list of URLs to retrieve...\r\n"
                  " \r\n"
                  " \r\n" +
                  stars +
                  "\r\n"
                  " \r\n"
                  "Retrieving and converting URLs...\r\n"
                  " \r\n"
                  "Warning:  File format not convertable.  URL \"http://h/d.zip\" not "
                  "retrieved.\r\n"
                  "Warning:  Duplicate URL \"http://h/b.html\" retrieved only once\r\n"
                  "Info:  Converted URL:  \"http://h/a.html\"\r\n"
                  "Info:  Converted URL:  \"http://h/b.html\"\r\n"
                  "Error:  Could not retrieve URL:  \"http://h/c.html\"\r\n"
                  " \r\n"
                  "Retrieval Completed!\r\n"
                  " \r\n"
                  "******** Retrieval Statistics ********\r\n"
                  " \r\n"
                  "Total URLs successfully retrieved:  2\r\n"
                  "Total URL retrieval failures:  1\r\n"
                  "Destination file (/dest.vff) size:  200 Bytes\r\n");
    // One robots fetch for the new host, then the documents in list order.
    EXPECT_EQ(fixture.network.events,
              (Strings{"install hook", "robots http://h/robots.txt", "fetch http://h/a.html",
                       "fetch http://h/b.html", "fetch http://h/c.html", "remove hook"}));
    EXPECT_EQ(fixture.output.events,
              (Strings{"begin", "convert 1 http://h/a.html", "convert 2 http://h/b.html", "end"}));
    // The failure is not the only entry: no box for it, but the closing question.
    EXPECT_EQ(boxTexts(), (Strings{"Generate project file for all URLs that failed?"}));
    EXPECT_EQ(fixture.frontEnd.boxes[0].request.owner, test::RecordingFrontEnd::kStatusWindow);
    // The counters read failed, retrieved, left. After a.html they are "0/1/2": one retrieved,
    // with b.html and c.html waiting. The failure of c.html ends the run at "1/2/0".
    EXPECT_EQ(fixture.frontEnd.counters,
              (Strings{"0/0/1 started", "0/0/1", "0/1/2", "0/2/1", "1/2/0 finished"}));
}

// Every request to a server, its robots file's included, waits the pause
// after the end of the one before; other servers and file URLs do not.
TEST_F(MainLoopTest, PolitenessCountdownBeforeEachFurtherRequestToOneServer) {
    fixture.settings.seconds = 3;
    fixture.settings.origin_host_only = 0;
    fixture.output.links["http://h/a.html"] = {"b.html", "http://k/c.html", "http://k/d.html",
                                               "file:///tmp/e.html", "file:///tmp/f.html"};
    fixture.start("", "http://h/a.html");

    // A pause of three seconds is waited in steps of one second, which lets the status text count
    // down and a cancellation be noticed between steps.
    const Strings seconds3 = {"wait 1000", "wait 1000", "wait 1000"};
    Strings expected = {"install hook", "robots http://h/robots.txt"};
    auto add = [&](const Strings& more) {
        expected.insert(expected.end(), more.begin(), more.end());
    };
    // The robots request counts as a request to the server, so even the first document waits the
    // full pause.
    add(seconds3);
    add({"fetch http://h/a.html"});
    add(seconds3);
    add({"fetch http://h/b.html", "robots http://k/robots.txt"});  // a server of its own
    add(seconds3);
    add({"fetch http://k/c.html"});
    add(seconds3);
    // File URLs have no robots file to ask for, and two in a row are fetched without a wait.
    add({"fetch http://k/d.html", "fetch file://localhost/tmp/e.html",
         "fetch file://localhost/tmp/f.html", "remove hook"});
    EXPECT_EQ(fixture.network.events, expected);
    const Strings& texts = fixture.frontEnd.statusTexts;
    EXPECT_EQ(
        Strings(texts.begin(), texts.begin() + 5),
        (Strings{"Waiting for 3 seconds....", "Waiting for 2 seconds....",
                 "Waiting for 1 second....", "Connecting to:h", "Converting to Varox Flat File"}));
}

// The pause runs from the end of the server's last request, whatever the
// run did in between; a Crawl-delay longer than the pause replaces it.
TEST_F(MainLoopTest, TheWaitIsWhatIsLeftOfTheServersPause) {
    fixture.settings.seconds = 2;
    fixture.settings.origin_host_only = 0;
    fixture.network.fetchTime = std::chrono::milliseconds(1500);
    // Times in the expected list follow from these values. After its robots file k must rest 2500
    // ms, waited as 500, 1000 and 1000 so that whole seconds remain to count down. By the time
    // x.html is in, h has rested 2500 + 1500 ms, more than its 2000, so b.html goes at once. That
    // fetch uses up 1500 of k's next 2500 ms and leaves a single wait of 1000 before y.html.
    fixture.network.crawlDelays["k"] = 2500;
    fixture.output.links["http://h/a.html"] = {"http://k/x.html", "http://h/b.html",
                                               "http://k/y.html"};
    fixture.start("", "http://h/a.html");
    EXPECT_EQ(
        fixture.network.events,
        (Strings{"install hook", "robots http://h/robots.txt", "wait 1000", "wait 1000",
                 "fetch http://h/a.html", "robots http://k/robots.txt", "wait 500", "wait 1000",
                 "wait 1000", "fetch http://k/x.html",
                 // h's pause ended while k's page came
                 "fetch http://h/b.html", "wait 1000", "fetch http://k/y.html", "remove hook"}));
}

// A server that is busy and says for how long is asked once more after that.
TEST_F(MainLoopTest, RetryAfterOfA429Or503IsWaitedForOnce) {
    fixture.settings.seconds = 1;
    fixture.output.links["http://h/a.html"] = {"busy.html", "limit.html", "long.html", "none.html",
                                               "date.html"};
    // Builds a document whose first request gets this busy reply; a second request gets the
    // document's ordinary reply. It tells a retry that succeeds from one that was never made.
    auto busy = [](int32_t status, const char* retryAfter) {
        test::FakeNetwork::Document document;
        document.firstReply.emplace();
        document.firstReply->status = status;
        document.firstReply->retryAfter = retryAfter;
        return document;
    };
    fixture.network.documents["http://h/busy.html"] = busy(503, "3");
    // Here the ordinary reply is the busy one, so the second request fails as well. The two
    // fetches of limit.html expected below show that no third is made.
    test::FakeNetwork::Document& limit = fixture.network.documents["http://h/limit.html"];
    limit.fetched = false;
    limit.reply.status = 429;
    limit.reply.retryAfter = "1";
    // A wait of 601 seconds is too long for the run to accept, so this document fails after one
    // request. So does none.html, which names no time at all.
    fixture.network.documents["http://h/long.html"] = busy(429, "601");
    fixture.network.documents["http://h/none.html"] = busy(503, "");
    // A date already past asks for no further delay, so the document is requested again.
    fixture.network.documents["http://h/date.html"] = busy(503, "Wed, 21 Oct 2015 07:28:00 GMT");
    fixture.start("", "http://h/a.html");
    EXPECT_EQ(fetches(),
              (Strings{"http://h/a.html", "http://h/busy.html", "http://h/busy.html",
                       "http://h/limit.html", "http://h/limit.html", "http://h/long.html",
                       "http://h/none.html", "http://h/date.html", "http://h/date.html"}));
    const Strings& events = fixture.network.events;
    auto busyRetry = std::find(events.begin(), events.end(), "fetch http://h/busy.html");
    ASSERT_NE(busyRetry, events.end());
    // The three waits come from the Retry-After of 3, which is longer than the one-second pause
    // between requests.
    EXPECT_EQ(Strings(busyRetry, busyRetry + 5),
              (Strings{"fetch http://h/busy.html", "wait 1000", "wait 1000", "wait 1000",
                       "fetch http://h/busy.html"}));
    // Retrieved are a.html, busy.html and date.html; failed are limit.html, long.html and
    // none.html.
    EXPECT_TRUE(
        logHas("Total URLs successfully retrieved:  3\r\n"
               "Total URL retrieval failures:  3\r\n"))
        << log();
}

TEST(RetryAfterTest, SecondsOrAnHttpDate) {
    auto now = std::chrono::system_clock::from_time_t(1445412480);  // 21 Oct 2015 07:28:00 GMT
    struct Case {
        const char* value;
        std::optional<std::chrono::seconds> delay;
    };
    // A date gives its distance from now, 07:30:30 less 07:28:00 being 150 seconds, and one in the
    // past gives zero, not a negative delay. A number too large to hold becomes the greatest
    // duration, so it still reads as a very long wait. Signs, fractions, zones other than GMT, the
    // older date form with a full weekday and unknown month names give no delay at all, which
    // differs from a delay of zero.
    const Case cases[] = {
        {"120", std::chrono::seconds(120)},
        {" 0 ", std::chrono::seconds(0)},
        {"Wed, 21 Oct 2015 07:30:30 GMT", std::chrono::seconds(150)},
        {"Wed, 21 Oct 2015 07:00:00 GMT", std::chrono::seconds(0)},
        {"99999999999", std::chrono::seconds::max()},
        {"", std::nullopt},
        {"-5", std::nullopt},
        {"1.5", std::nullopt},
        {"Wed, 21 Oct 2015 07:30:30 UTC", std::nullopt},
        {"Wednesday, 21-Oct-15 07:30:30 GMT", std::nullopt},
        {"Wed, 21 Foo 2015 07:30:30 GMT", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RetryAfterDelay(c.value, now), c.delay) << c.value;
    }
}

// http and https of one host are one server to wait for, with a robots file
// for each scheme; a fall back from https to http is logged.
TEST_F(MainLoopTest, HttpsOfTheSameHostIsOneServerWithItsOwnRobotsFile) {
    fixture.settings.seconds = 1;
    fixture.output.links["http://h/a.html"] = {"https://h/b.html"};
    fixture.network.documents["https://h/b.html"] = test::FakeNetwork::Redirect("http://h/c.html");
    fixture.start("", "http://h/a.html");
    // The pause is kept across the two schemes, so the https robots file waits for the http fetch
    // before it. The redirection's target at http needs no further robots request, since that file
    // was read at the start, but it waits its second like other requests.
    EXPECT_EQ(
        fixture.network.events,
        (Strings{"install hook", "robots http://h/robots.txt", "wait 1000", "fetch http://h/a.html",
                 "wait 1000", "robots https://h/robots.txt", "wait 1000", "fetch https://h/b.html",
                 "wait 1000", "fetch http://h/c.html", "remove hook"}));
    // The document is logged as converted under the URL it was listed with, not under the one it
    // was redirected to.
    EXPECT_TRUE(
        logHas("Warning:  \"https://h/b.html\" was redirected from https to http:  "
               "\"http://h/c.html\"\r\nInfo:  Converted URL:  \"https://h/b.html\"\r\n"));
}

TEST_F(MainLoopTest, CancelDuringTheCountdownStopsBeforeTheFetch) {
    fixture.settings.seconds = 3;
    fixture.output.links["http://h/a.html"] = {"b.html"};
    // Pumps: the first entry, three seconds before it, the second entry,
    // then once per second of its countdown.
    fixture.frontEnd.cancelAtPump = 7;
    fixture.start("", "http://h/a.html");
    EXPECT_EQ(fetches(), (Strings{"http://h/a.html"}));
    // An entry given up by cancelling counts neither as retrieved nor as failed, so no project
    // file for failures is offered. The output is still closed with "end", which keeps what a.html
    // wrote.
    EXPECT_TRUE(
        logHas("Total URLs successfully retrieved:  1\r\n"
               "Total URL retrieval failures:  0\r\n"));
    EXPECT_TRUE(boxTexts().empty());
    EXPECT_EQ(fixture.output.events.back(), "end");
}

TEST_F(MainLoopTest, CancelBeforeTheFirstDocumentFetchesNothing) {
    fixture.frontEnd.cancelAtPump = 1;
    fixture.start("", "http://h/a.html");
    EXPECT_TRUE(fetches().empty());
    EXPECT_TRUE(logHas(" \r\nRetrieval Cancelled!\r\n"));
    EXPECT_FALSE(logHas("Retrieval Completed!"));
    EXPECT_TRUE(logHas("Total URL retrieval failures:  0\r\n"));
    EXPECT_EQ(fixture.output.events, (Strings{"begin", "end"}));
    // The outcome keeps the reason apart from the counts: the entry left on the list is counted as
    // not tried.
    EXPECT_EQ(fixture.run->outcome.stopReason, StopReason::Cancelled);
    EXPECT_EQ(fixture.run->outcome.notTried, 1u);
}

TEST_F(MainLoopTest, CancelDuringTheRobotsFetchStopsBeforeTheDocument) {
    // Sets the cancellation while the robots request is under way, after the check made for the
    // entry. The run must look again between that request and the document's own.
    fixture.network.onRobots = [&](const UrlEntry&) { fixture.frontEnd.cancelled = true; };
    fixture.start("", "http://h/a.html");
    EXPECT_TRUE(fetches().empty());
    EXPECT_TRUE(
        logHas("Total URLs successfully retrieved:  0\r\n"
               "Total URL retrieval failures:  0\r\n"));
    EXPECT_TRUE(boxTexts().empty());
    EXPECT_EQ(fixture.output.events, (Strings{"begin", "end"}));
}

TEST_F(MainLoopTest, OutputSizeLimitStopsBeforeTheNextDocument) {
    fixture.settings.max_output_size = 1;
    // The limit is given in units of 1024 bytes, so 1025 is one byte over. The size is tested
    // between documents: a.html is written whole, and b.html is left untried.
    fixture.output.documentSize = 1025;
    fixture.output.links["http://h/a.html"] = {"b.html"};
    fixture.start("", "http://h/a.html");
    EXPECT_EQ(fetches(), (Strings{"http://h/a.html"}));
    ASSERT_EQ(fixture.frontEnd.boxes.size(), 1u);
    const auto& box = fixture.frontEnd.boxes[0].request;
    EXPECT_EQ(box.text,
              "Retrieval terminated early.  \r\nOuput file has reached maximum size (1K.)");
    EXPECT_EQ(box.caption, "Information");
    // Reaching the limit is reported with its own message but still ends as "Completed"; only the
    // box and the outcome's count show that an entry was left.
    EXPECT_TRUE(logHas("(1K.)\r\n \r\nRetrieval Completed!"));
    EXPECT_EQ(fixture.run->outcome.notTried, 1u);
}

TEST_F(MainLoopTest, OutputOfExactlyTheLimitGoesOn) {
    fixture.settings.max_output_size = 1;
    // The size has to exceed the limit to stop the run. At exactly 1024 bytes b.html is still
    // fetched, and the output may then end well above the limit.
    fixture.output.documentSize = 1024;
    fixture.output.links["http://h/a.html"] = {"b.html"};
    fixture.start("", "http://h/a.html");
    EXPECT_EQ(fetches().size(), 2u);
}

TEST_F(MainLoopTest, FullListEndsTheRunWithItsMessage) {
    // The start URL fills the list, so both links are refused when they are added. The message
    // comes after the one listed document has been handled in full.
    fixture.settings.max_docs = 1;
    fixture.output.links["http://h/a.html"] = {"b.html", "c.html"};
    fixture.start("", "http://h/a.html");
    EXPECT_EQ(fetches(), (Strings{"http://h/a.html"}));
    EXPECT_EQ(boxTexts(), (Strings{"Retrieval terminated early.  \r\nMaximum # of documents "
                                   "(1)  has been reached."}));
    EXPECT_EQ(fixture.frontEnd.boxes[0].request.icon, MessageIcon::Information);
}

TEST_F(MainLoopTest, OnlyEntryFailingShowsItsBoxAndAsksForAProjectFile) {
    fixture.network.documents["http://h/a.html"].fetched = false;
    fixture.start("", "http://h/a.html");
    // With a single entry its own error is shown at once in a box. A failure among several entries
    // gets no box of its own and is left to the log and to the closing question.
    EXPECT_EQ(boxTexts(), (Strings{"Error:  Could not retrieve URL:  \"http://h/a.html\"",
                                   "Generate project file for all URLs that failed?"}));
}

TEST_F(MainLoopTest, NothingRetrievedFromSeveralUrlsPointsToTheLog) {
    for (bool withLog : {true, false}) {
        // A new fixture for each pass, since a run keeps its list, hosts and counts once started.
        test::RunFixture run(test::TestSettings("/dest.vff"));
        run.settings.logfile = withLog ? dir.file("second.log") : "";
        // The conversion fails but the links of the document are still taken up. That puts b.html
        // on the list and makes this a run of several URLs, which the message depends on.
        run.output.converts["http://h/a.html"] = false;
        run.output.links["http://h/a.html"] = {"b.html"};
        run.network.documents["http://h/b.html"].fetched = false;
        run.start("", "http://h/a.html");
        // The second box is the question about a project file; the message about the log comes
        // before it.
        ASSERT_EQ(run.frontEnd.boxes.size(), 2u) << withLog;
        const auto& box = run.frontEnd.boxes[0].request;
        EXPECT_EQ(box.text, withLog ? "None of the URLs could be retrieved.\n\nCheck \"" +
                                          dir.file("second.log") + "\" for errors."
                                    : "None of the URLs could be retrieved.\n\nSpecify a log "
                                      "file in Setup to get specific errors.");
        EXPECT_EQ(box.icon, MessageIcon::Stop);
        EXPECT_EQ(box.owner, 0u);
    }
}

// Past 100 refusals of one kind, a document's refusals are counted, not
// logged, and summed up in one line when the document ends.
TEST_F(MainLoopTest, MassesOfRefusalsFromOneDocumentEndInASummaryLine) {
    // Places for a.html and b.html alone, so all the c links are refused for the full list: 100
    // are logged and 150 counted.
    fixture.settings.max_docs = 2;
    Strings& links = fixture.output.links["http://h/a.html"];
    links.push_back("b.html");
    for (int i = 1; i <= 250; ++i) {
        links.push_back("c" + std::to_string(i) + ".html");
    }
    // The list is full by now, yet these are refused for their format, which is therefore checked
    // first. They have a count of their own: 100 logged, 30 summed up.
    for (int i = 1; i <= 130; ++i) {
        links.push_back("d" + std::to_string(i) + ".zip");
    }
    // Two more refusals of the first kind from another document. They are logged in full, which
    // shows that the counts start again with each document.
    fixture.output.links["http://h/b.html"] = {"e1.html", "e2.html"};
    fixture.start("", "http://h/a.html");

    std::string text = log();
    auto count = [&](const std::string& part) { return test::CountOccurrences(text, part); };
    EXPECT_EQ(count("Warning:  Max docs exceeded."), 102u);  // 100 of a's, both of b's
    EXPECT_EQ(count("Warning:  File format not convertable."), 100u);
    EXPECT_TRUE(logHas(
        "Warning:  Max docs exceeded.  URL \"http://h/c100.html\" not retrieved.\r\n"
        "Warning:  File format not convertable.  URL \"http://h/d1.zip\" not retrieved.\r\n"));
    // A summary names the last refusal that was logged, here the hundredth, so a reader can tell
    // which reason it stands for. Both summaries come before the line that closes the document.
    EXPECT_TRUE(logHas(
        "Warning:  150 more URLs found in \"http://h/a.html\" were refused for the same reason "
        "as \"http://h/c100.html\" (not logged one by one).\r\n"
        "Warning:  30 more URLs found in \"http://h/a.html\" were refused for the same reason as "
        "\"http://h/d100.zip\" (not logged one by one).\r\n"
        "Info:  Converted URL:  \"http://h/a.html\"\r\n"))
        << text;
    EXPECT_EQ(count("more URLs found in"), 2u);
}

TEST_F(MainLoopTest, RedirectedDocumentIsTheTargetOfLaterLinksToItsNewPlace) {
    fixture.network.documents["http://h/old.html"] = test::FakeNetwork::Redirect("/mid.html", 301);
    fixture.network.documents["http://h/mid.html"] = test::FakeNetwork::Redirect("new.html", 308);
    fixture.output.links["http://h/new.html"] = {"b.html"};
    // One link names the final place, the other a stop on the way there. Both were recorded for
    // the entry listed as old.html, so neither is fetched again.
    fixture.output.links["http://h/b.html"] = {"new.html", "mid.html"};
    fixture.start("", "http://h/old.html");
    EXPECT_EQ(fetches(), (Strings{"http://h/old.html", "http://h/mid.html", "http://h/new.html",
                                  "http://h/b.html"}));
    EXPECT_TRUE(logHas("Info:  Converted URL:  \"http://h/old.html\""));
    EXPECT_TRUE(
        logHas("Warning:  Duplicate URL \"http://h/new.html\" retrieved only once\r\n"
               "Warning:  Duplicate URL \"http://h/mid.html\" retrieved only once"));
    for (const char* url : {"http://h/mid.html", "http://h/new.html"}) {
        // The lookup needs just the text and its hash, so the probe is filled in by hand. Both
        // places give number 1, that of the entry that was redirected.
        UrlEntry probe;
        probe.urlText = url;
        probe.hash = HashUrlText(probe.urlText);
        EXPECT_EQ(FindUrlNumber(*fixture.run, probe), 1u) << url;
    }
    // The output is given the final URL, against which the document's relative links are resolved,
    // while the log keeps the listed one.
    EXPECT_EQ(fixture.output.events, (Strings{"begin", "convert 1 http://h/new.html",
                                              "convert 2 http://h/b.html", "end"}));
}

// Each redirection is checked as a link is: the scheme, a service's port,
// the bounds, the server's robots file, and what the list holds already.
TEST_F(MainLoopTest, RedirectionsGoOnlyWhereALinkMay) {
    using test::FakeNetwork;
    fixture.output.links["http://h/a.html"] = {
        "gopher.html", "ftp.html",  "file.html",  "smtp.html", "other.html", "robots.html",
        "dup.html",    "loop.html", "chain.html", "bad.html",  "none.html",  "skipped.html"};
    auto& documents = fixture.network.documents;
    documents["http://h/gopher.html"] = FakeNetwork::Redirect("gopher://h:6379/1%20SET%20x%201");
    documents["http://h/ftp.html"] = FakeNetwork::Redirect("ftp://h/pub/x");
    documents["http://h/file.html"] = FakeNetwork::Redirect("file:///etc/passwd");
    documents["http://h/smtp.html"] = FakeNetwork::Redirect("http://h:25/");
    documents["http://h/other.html"] = FakeNetwork::Redirect("http://elsewhere/x.html");
    documents["http://h/robots.html"] = FakeNetwork::Redirect("/private/x.html");
    // Gives the host rules to check URL by URL; without them the verdict on the next line would
    // not be asked for.
    fixture.network.robots["h"] = RobotsRules;
    fixture.network.verdicts["http://h/private/x.html"] = RobotsRules;
    documents["http://h/dup.html"] = FakeNetwork::Redirect("a.html");
    documents["http://h/loop.html"] = FakeNetwork::Redirect("loop2.html");
    documents["http://h/loop2.html"] = FakeNetwork::Redirect("loop.html");
    // Builds c0 to c11, each leading to the next. Coming from chain.html, c0 is the first
    // redirection and c9 the tenth, which is still followed. The eleventh, to c10, is refused, so
    // c9.html is fetched and c10.html is not.
    for (int i = 0; i < 11; ++i) {
        documents["http://h/c" + std::to_string(i) + ".html"] =
            FakeNetwork::Redirect("c" + std::to_string(i + 1) + ".html");
    }
    documents["http://h/chain.html"] = FakeNetwork::Redirect("c0.html");
    documents["http://h/bad.html"] = FakeNetwork::Redirect("mailto:x@h");
    documents["http://h/none.html"] = FakeNetwork::Redirect("");
    // The host is put in before the run starts, already given up. The start keeps hosts it finds,
    // so the redirection to it meets that state.
    InsertHost(fixture.run->slots[SchemeHttp], std::make_unique<CHost>("gone", SchemeHttp))
        ->failState = HostSkipped;
    fixture.settings.origin_host_only = 0;
    documents["http://h/skipped.html"] = FakeNetwork::Redirect("http://gone/x");
    fixture.start("", "http://h/a.html");

    std::string text = log();
    for (std::string line : {
             "\"http://h/gopher.html\" redirects out of retrieval bounds to "
             "\"gopher://h:6379/1%20SET%20x%201\"",
             "\"http://h/ftp.html\" redirects out of retrieval bounds to \"ftp://h/pub/x\"",
             "\"http://h/file.html\" redirects out of retrieval bounds to "
             "\"file://localhost/etc/passwd\"",
             "\"http://h/smtp.html\" redirects out of retrieval bounds to \"http://h:25/\"",
             "\"http://h/robots.html\" redirects to \"http://h/private/x.html\", to which Varox "
             "Gatherix has been denied access",
             "Duplicate URL \"http://h/a.html\" retrieved only once",
             "\"http://h/loop.html\" redirects more than 10 times, or in a loop.",
             "\"http://h/chain.html\" redirects more than 10 times, or in a loop.",
             "\"http://h/bad.html\" redirects to no URL that can be retrieved:  \"mailto:x@h\"",
             "\"http://h/none.html\" redirects to no URL that can be retrieved:  \"\"",
             "No longer trying to connect to host in URL \"http://gone/x\"",
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
    }
    // A refused target must not have been requested at all: the check comes before the request,
    // and a log line alone would not prove that.
    Strings fetched = fetches();
    for (const char* never :
         {"gopher://h:6379/1%20SET%20x%201", "ftp://h/pub/x", "file://localhost/etc/passwd",
          "http://h:25/", "http://h/private/x.html", "http://gone/x", "http://h/c10.html"}) {
        EXPECT_EQ(std::count(fetched.begin(), fetched.end(), never), 0) << never;
    }
    // The target of dup.html is already on the list, so it is not fetched a second time.
    EXPECT_EQ(std::count(fetched.begin(), fetched.end(), "http://h/a.html"), 1);
    EXPECT_EQ(std::count(fetched.begin(), fetched.end(), "http://h/c9.html"), 1);
    // With --any-host, the other server is within bounds.
    EXPECT_EQ(std::count(fetched.begin(), fetched.end(), "http://elsewhere/x.html"), 1);
    // The duplicate is neither retrieved nor failed; every other one failed.
    EXPECT_TRUE(
        logHas("Total URLs successfully retrieved:  2\r\nTotal URL retrieval failures:  10\r\n"))
        << text;
}

// A link off the origin servers is refused; a redirection there is too,
// unless a start URL made it, which makes the new server an origin server:
// a site moved to https, or to "www.", is gathered whole.
TEST_F(MainLoopTest, AStartUrlsRedirectionMakesItsTargetAnOriginServer) {
    using test::FakeNetwork;
    fixture.network.documents["http://site/"] = FakeNetwork::Redirect("https://www.site/");
    fixture.output.links["https://www.site/"] = {"a.html", "http://other/b.html"};
    fixture.network.documents["https://www.site/a.html"] =
        FakeNetwork::Redirect("http://other/c.html");
    fixture.start("", "http://site/");
    EXPECT_EQ(fetches(), (Strings{"http://site/", "https://www.site/", "https://www.site/a.html"}));
    EXPECT_TRUE(logHas("Warning:  Out of retrieval bounds URL \"http://other/b.html\""));
    EXPECT_TRUE(
        logHas("Warning:  \"https://www.site/a.html\" redirects out of retrieval bounds to "
               "\"http://other/c.html\""));
    EXPECT_TRUE(logHas("Info:  Converted URL:  \"http://site/\""));
}

// A document that writes nothing is neither converted nor failed: it says
// why, and the statistics count it apart.
TEST_F(MainLoopTest, DocumentsThatWriteNothingAreLoggedAndCountedApart) {
    fixture.output.links["http://h/a.html"] = {"b.pdf", "c.mp3", "d.html"};
    // Three different reasons, each with a log line of its own, since the remedy differs for
    // binary data, for a kind that is not converted and for a page without text.
    fixture.output.emptyDocuments = {{"http://h/b.pdf", EmptyDocument::Binary},
                                     {"http://h/c.mp3", EmptyDocument::KindNotConverted},
                                     {"http://h/d.html", EmptyDocument::NoText}};
    fixture.start("", "http://h/a.html");

    std::string text = log();
    for (const char* line :
         {"Info:  Converted URL:  \"http://h/a.html\"\r\n"
          "Warning:  Binary data, not text.  URL \"http://h/b.pdf\" not converted.\r\n"
          "Warning:  File format not convertible.  URL \"http://h/c.mp3\" not converted.\r\n"
          "Warning:  No text found.  URL \"http://h/d.html\" not converted.\r\n",
          "Total URLs successfully retrieved:  1\r\n"
          "Total URL retrieval failures:  0\r\n"
          "Total URLs retrieved but not converted:  3\r\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
    }
    EXPECT_EQ(fixture.run->outcome.notConverted, 3u);
    // The three documents show in none of the final counters, which hold one retrieved, none
    // failed and none left.
    EXPECT_EQ(fixture.frontEnd.counters.back(), "0/1/0 finished");
    // Nothing failed: there is no project file to offer.
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(MainLoopTest, RobotsRefusalsAndUnreachableRobotsFiles) {
    fixture.settings.origin_host_only = 0;
    fixture.output.links["http://h/a.html"] = {"http://deny/x", "http://gone/y", "http://gone/y2",
                                               "http://busy/w", "http://none/v", "http://h/z"};
    fixture.network.robots["deny"] = RobotsDenyAll;
    fixture.network.robotsAnswers["gone"] = false;
    fixture.network.robotsFetches["busy"] = RobotsFetch::Unreachable;
    fixture.network.robotsFetches["none"] = RobotsFetch::Missing;
    fixture.network.documents["http://h/z"].fetched = false;
    // The document fails because of its host and not for itself, which is what makes the run
    // report h as not responding further down.
    fixture.network.documents["http://h/z"].hostFailure = true;
    fixture.start("", "http://h/a.html");
    EXPECT_EQ(fetches(), (Strings{"http://h/a.html", "http://none/v", "http://h/z"}));
    EXPECT_TRUE(
        logHas("Warning:  Varox Gatherix has been denied all access to site where "
               "\"http://deny/x\" is located.\r\n"
               "Warning:  The robots file \"http://gone/robots.txt\" could not be read.  Its "
               "server is not visited in this run.\r\n"
               "Error:  Could not retrieve URL:  \"http://gone/y\"\r\n"
               "Warning:  The robots file of the server of \"http://gone/y2\" could not be read.  "
               "URL not retrieved.\r\n"
               "Warning:  The robots file \"http://busy/robots.txt\" could not be read.  Its "
               "server is not visited in this run.\r\n"
               "Warning:  The robots file of the server of \"http://busy/w\" could not be read.  "
               "URL not retrieved.\r\n"))
        << log();
    EXPECT_TRUE(logHas("Total URL retrieval failures:  5\r\n"));
    const Strings& events = fixture.network.events;
    // The second URL of gone is refused from the first answer, without another robots request.
    EXPECT_EQ(std::count(events.begin(), events.end(), "robots http://gone/robots.txt"), 1);
    EXPECT_NE(std::find(events.begin(), events.end(), "not responding gone"), events.end());
    // A server that answered is not reported as unresponsive, although its URLs are refused in
    // this run as those of gone are.
    EXPECT_EQ(std::find(events.begin(), events.end(), "not responding busy"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "not responding h"), events.end());
    // The robots refusal is a failure but is not kept for the project file.
    EXPECT_TRUE(FindHost(fixture.run->slots[SchemeHttp], "deny")->failedUrls.empty());
    // Both of its URLs are kept, the one that met the failure and the one refused because of it,
    // so that a project file can retry them together.
    EXPECT_EQ(FindHost(fixture.run->slots[SchemeHttp], "gone")->failedUrls.size(), 2u);
    EXPECT_EQ(FindHost(fixture.run->slots[SchemeHttp], "busy")->failedUrls.size(), 1u);
}

TEST_F(MainLoopTest, UrlsOfAHostGivenUpAreNotFetched) {
    fixture.output.links["http://h/a.html"] = {"b.html"};
    // Gives up the host while its first document is being fetched. The host exists by then,
    // because listing the start URL created it, so the lookup gives no null pointer.
    fixture.network.onFetch = [&](const UrlEntry&) {
        FindHost(fixture.run->slots[SchemeHttp], "h")->failState = HostSkipped;
    };
    fixture.start("", "http://h/a.html");
    EXPECT_EQ(fetches(), (Strings{"http://h/a.html"}));
    EXPECT_TRUE(logHas("No longer trying to connect to host in URL \"http://h/b.html\"\r\n"));
}

// No WAIS client is built in: a project file's wais URL fails with that
// reason, as other failures come with theirs, and is kept for a retry.
TEST_F(MainLoopTest, AWaisUrlFailsSayingWhy) {
    // In a project file a server stands in brackets on a line of its own and its paths follow, one
    // to a line. The wais entry comes first, so the fetch of a.html shows that its failure does
    // not end the run.
    test::WriteFile(dir.file("p.txt"), "[wais://w]\r\n/db?query\r\n[http://h]\r\n/a.html\r\n");
    fixture.start(dir.file("p.txt"), "");
    EXPECT_EQ(fetches(), (Strings{"http://h/a.html"}));
    EXPECT_TRUE(
        logHas("Error:  Protocol not supported in \"wais://w/db?query.\"\r\n"
               "Error:  Could not retrieve URL:  \"wais://w/db?query\"\r\n"))
        << log();
    // The reason also reaches the front end as a fetch problem, not just the log.
    EXPECT_EQ(fixture.frontEnd.fetchProblems,
              Strings{"Error:  Protocol not supported in \"wais://w/db?query.\""});
    EXPECT_EQ(FindHost(fixture.run->slots[SchemeWais], "w")->failedUrls.size(), 1u);
}

TEST_F(MainLoopTest, DestinationThatCannotBeOpenedGetsNothingFetchedOrWritten) {
    fixture.output.opens = false;
    fixture.start("", "http://h/a.html");
    EXPECT_TRUE(fetches().empty());
    // An output that never opened is not closed, so no "end" follows. The start URL counts as a
    // failure and is kept with its host for a later try, though it was never requested.
    EXPECT_EQ(fixture.output.events, (Strings{"begin"}));
    EXPECT_TRUE(logHas("Error:  Conversion to Varox Flat File failed for \"http://h/a.html\""));
    EXPECT_TRUE(logHas("Total URL retrieval failures:  1\r\n"));
    EXPECT_EQ(FindHost(fixture.run->slots[SchemeHttp], "h")->failedUrls.size(), 1u);
}

// Nothing more can be stored: the document in progress is a failure, the
// run fetches nothing more, reports the reason once, closes the output
// before its statistics and still writes them.
TEST_F(MainLoopTest, WriteFailureStopsTheRunAndIsReportedOnce) {
    fixture.output.links["http://h/a.html"] = {"b.html", "c.html"};
    // The disk fills up during the second of three documents, which leaves one before it that
    // succeeded and one after it that must not be requested.
    fixture.output.diskFullAt = "http://h/b.html";
    fixture.start("", "http://h/a.html");
    EXPECT_EQ(fetches(), (Strings{"http://h/a.html", "http://h/b.html"}));
    EXPECT_TRUE(
        logHas("Info:  Converted URL:  \"http://h/a.html\"\r\n"
               "Error:  Conversion to Varox Flat File failed for \"http://h/b.html\"\r\n"
               "Cannot write to file: /dest.vff (No space left on device)\r\n"))
        << log();
    EXPECT_FALSE(logHas("Converted URL:  \"http://h/b.html\""));
    EXPECT_TRUE(logHas(" \r\nRetrieval Stopped!  The output could not be written.\r\n"));
    EXPECT_TRUE(
        logHas("Total URLs successfully retrieved:  1\r\n"
               "Total URL retrieval failures:  1\r\n"));
    // The reason is shown in one box with the same text as in the log. The question about failed
    // URLs still follows, since b.html is among them.
    EXPECT_EQ(boxTexts(), (Strings{"Cannot write to file: /dest.vff (No space left on device)",
                                   "Generate project file for all URLs that failed?"}));
    EXPECT_EQ(fixture.frontEnd.boxes[0].request.icon, MessageIcon::Stop);
    const RunOutcome& outcome = fixture.run->outcome;
    EXPECT_TRUE(outcome.outputWriteFailed);
    EXPECT_EQ(outcome.stopReason, StopReason::OutputWriteFailed);
    // c.html was on the list but never requested, so it is not a failure either.
    EXPECT_EQ(outcome.notTried, 1u);
}

TEST_F(MainLoopTest, OutputThatCannotBeClosedIsReportedBeforeTheStatistics) {
    // All documents have been converted when this fails. The output is closed before the
    // statistics are written so that such an error can still appear above them.
    fixture.output.closingFails = true;
    fixture.start("", "http://h/a.html");
    EXPECT_TRUE(
        logHas("Info:  Converted URL:  \"http://h/a.html\"\r\n"
               "Cannot write to file: /dest.vff (Input/output error)\r\n"
               " \r\nRetrieval Stopped!"))
        << log();
    EXPECT_EQ(boxTexts(), (Strings{"Cannot write to file: /dest.vff (Input/output error)"}));
    EXPECT_TRUE(fixture.run->outcome.outputWriteFailed);
    // The loop ran to its natural end, so there is no reason for stopping; outputWriteFailed alone
    // tells that the output is bad. Code that judges a run has to look at both.
    EXPECT_EQ(fixture.run->outcome.stopReason, StopReason::None);
}

// The output of a run that an error ended early does not replace the
// previous one.
TEST_F(MainLoopTest, ErrorEndingTheLoopStillClosesTheOutputAndRemovesTheHook) {
    // Thrown from within a fetch, this passes through the whole loop. The output is then discarded
    // in place of "end", the hook is still removed, and the error does not come out of start().
    fixture.network.onFetch = [](const UrlEntry&) { throw Error(ErrorKind::FileWrite, 5, "x"); };
    fixture.start("", "http://h/a.html");
    EXPECT_EQ(fixture.output.events, (Strings{"begin", "discard"}));
    EXPECT_EQ(fixture.network.events.back(), "remove hook");
    EXPECT_FALSE(logHas("Retrieval Completed!"));
}

TEST_F(MainLoopTest, FetchedFileIsDeletedOnlyWhenTheOutputSaysSo) {
    for (bool deletes : {true, false}) {
        test::RunFixture run(test::TestSettings("/dest.vff"));
        std::string fetched = dir.file(deletes ? "fetched1" : "fetched2");
        test::WriteFile(fetched, "<p>x");
        run.network.documents["http://h/a.html"].resultFile = fetched;
        // The output decides whether the fetched file is still needed. Both answers are tried on a
        // real file, because the deletion is done by the run and not by the double.
        run.output.deletesInput = deletes;
        run.start("", "http://h/a.html");
        EXPECT_EQ(std::filesystem::exists(fetched), !deletes);
    }
}

TEST_F(MainLoopTest, WhatAFailedTransferLeftIsDeletedUnlessItIsTheUsersFile) {
    std::string partial = dir.file("partial");
    std::string own = dir.file("own.html");
    test::WriteFile(partial, "half");
    test::WriteFile(own, "mine");
    fixture.network.documents["http://h/a.html"].fetched = false;
    fixture.network.documents["http://h/a.html"].resultFile = partial;
    fixture.start("", "http://h/a.html");
    EXPECT_FALSE(std::filesystem::exists(partial));

    test::RunFixture second(test::TestSettings("/dest.vff"));
    // The document is keyed by the URL in its listed form, with localhost written out and the
    // absolute path behind it.
    test::FakeNetwork::Document& ownFile = second.network.documents["file://localhost" + own];
    ownFile.fetched = false;
    // Here the result file is the user's own and not a copy made for the run. Deleting it as the
    // remains of a failed transfer would destroy the source.
    ownFile.resultFile = own;
    second.start("", "file://localhost" + own);
    // Three events also mean that no robots file was asked for.
    EXPECT_EQ(second.network.events.size(), 3u);  // the hook, the fetch, the hook
    EXPECT_TRUE(std::filesystem::exists(own));
}

}  // namespace
}  // namespace gtrx
