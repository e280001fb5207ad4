/*
 * Checks which URLs get onto a run's retrieval list, what the log says of the refused ones, and
 * how a URL's extension marks it as an image or as not convertible. The AddUrlTest cases change
 * the fixture's settings, let init() set up the run from them, then set hosts and flags on the run
 * itself and send URLs through add(). They compare the result with the number handed out and with
 * the text the run has added to its log file. The StartListTest cases go through the fixture's
 * start() instead and read what the doubles for front end, output and network recorded.
 */
#include <gtest/gtest.h>

#include "engine/list_building.h"
#include "engine/run_messages.h"
#include "engine/url_resolution.h"
#include "tests/engine/run_doubles.h"
#include "tests/support/temp_dir.h"

namespace gtrx {
namespace {

class AddUrlTest : public testing::Test {
  protected:
    void init(uint32_t maxDocs = 100) {
        fixture.settings.logfile = dir.file("run.log");
        fixture.settings.max_docs = maxDocs;
        EXPECT_TRUE(InitRun(run, fixture.settings).ok());
    }
    // Adds url at level; returns the result, with the number out in *number.
    bool add(const std::string& url, uint8_t level = 1, UrlId* number = nullptr) {
        // The entry is handed over by reference, and AddUrl takes it out of the pointer only when
        // it accepts the URL. A refused entry stays with the caller, so accepted and a null
        // pointer must agree.
        auto entry = std::make_unique<UrlEntry>();
        ParseUrl(*entry, level, url);
        bool accepted = AddUrl(run, number, entry);
        EXPECT_EQ(accepted, entry == nullptr) << url;
        return accepted;
    }
    std::string log() {
        run.log.flush();  // lines held by the log are written when read
        return test::ReadFile(dir.file("run.log"));
    }
    // The log line written since the last call.
    std::string newLogLines() {
        std::string all = log();
        // The log file only grows, so what lies past the length seen at the last call is new.
        // Tests call this once and drop the result to skip the lines their setup wrote.
        std::string added = all.substr(seen_);
        seen_ = all.size();
        return added;
    }

    // The directory is declared before the fixture and so is destroyed after it, when the run that
    // writes the log in it is gone. The reference run needs fixture to be constructed first.
    test::TempDir dir;
    test::RunFixture fixture{test::TestSettings()};
    RetrievalRun& run = *fixture.run;

  private:
    size_t seen_ = 0;
};

TEST_F(AddUrlTest, EachRefusalIsLoggedWithItsOwnMessage) {
    fixture.settings.depth = 2;
    fixture.settings.image_links = 0;
    init();
    run.originHostOnly = 1;
    InsertHost(run.slots[SchemeHttp], std::make_unique<CHost>("h", SchemeHttp));
    ASSERT_TRUE(add("http://h/", 0));
    ASSERT_TRUE(add("http://skip/", 0) == false);  // origin only: no such host yet
    InsertHost(run.slots[SchemeHttp], std::make_unique<CHost>("skip", SchemeHttp))->failState =
        HostSkipped;
    auto* denied = InsertHost(run.slots[SchemeHttp], std::make_unique<CHost>("deny", SchemeHttp));
    denied->robotsState = RobotsDenyAll;
    auto* rules = InsertHost(run.slots[SchemeHttp], std::make_unique<CHost>("rules", SchemeHttp));
    rules->robotsState = RobotsRules;
    fixture.network.verdicts["http://rules/private/x"] = RobotsRules;
    newLogLines();

    struct Case {
        const char* url;
        uint8_t level;
        const char* logLine;  // null: accepted, nothing logged
    } cases[] = {
        {"http://h/", 1, "Warning:  Duplicate URL \"http://h/\" retrieved only once"},
        {"http://h/deep.html", 3,
         "Warning:  Max depth exceeded.  URL \"http://h/deep.html\" not retrieved."},
        {"news://n/g", 1, "Error:  Protocol not supported in \"news://n/g.\""},
        {"http://h:81/", 1, "Warning:  Out of retrieval bounds URL \"http://h:81/\""},
        {"http://H:80/./", 1, "Warning:  Duplicate URL \"http://h/\" retrieved only once"},
        {"http://deny/a", 1,
         "Warning:  Varox Gatherix has been denied all access to site where \"http://deny/a\" "
         "is located."},
        {"http://rules/private/x", 1,
         "Warning:  Varox Gatherix has been denied access to URL \"http://rules/private/x\""},
        {"http://rules/public/x", 1, nullptr},
        {"http://skip/x", 1, "No longer trying to connect to host in URL \"http://skip/x\""},
        {"http://h/a.zip", 1,
         "Warning:  File format not convertable.  URL \"http://h/a.zip\" not retrieved."},
        {"http://h/x.html?a=b.zip", 1,
         "Warning:  File format not convertable.  URL \"http://h/x.html?a=b.zip\" not "
         "retrieved."},
        {"http://h/a.Z", 1,
         "Warning:  File format not convertable.  URL \"http://h/a.Z\" not retrieved."},
        {"http://h/photo.gif", 1,
         "Warning:  Linked images are not being retrieved.  URL \"http://h/photo.gif\" not "
         "retrieved."},
        {"http://h/photo.GIF", 1, nullptr},
        {"http://h/a.ZIP", 1, nullptr},
        {"http://h/dir.zip/x", 1, nullptr},
        {"http://h/deep2.html", 2, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(add(c.url, c.level), c.logLine == nullptr) << c.url;
        EXPECT_EQ(newLogLines(), c.logLine ? std::string(c.logLine) + "\r\n" : "") << c.url;
    }
}

// One web server answers http and https: the origin host rule lets a link
// move between them, but not to another host or port.
TEST_F(AddUrlTest, HttpAndHttpsOfOneHostAreOneServer) {
    init();
    run.originHostOnly = 1;
    InsertHost(run.slots[SchemeHttp], std::make_unique<CHost>("h", SchemeHttp));
    InsertHost(run.slots[SchemeHttps], std::make_unique<CHost>("s:8443", SchemeHttps));
    const struct {
        const char* url;
        bool accepted;
    } cases[] = {
        {"https://h/a.html", true},  {"http://h/b.html", true},   {"http://s:8443/c.html", true},
        {"https://s/d.html", false}, {"https://k/e.html", false}, {"ftp://h/f.txt", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(add(c.url), c.accepted) << c.url;
    }
    // Robots files and failures stay per scheme: each has its own host.
    EXPECT_NE(FindHost(run.slots[SchemeHttps], "h"), nullptr);
    EXPECT_NE(FindHost(run.slots[SchemeHttp], "s:8443"), nullptr);
}

TEST_F(AddUrlTest, NumbersFollowListOrderAndDuplicatesGiveTheListedOne) {
    init();
    run.originHostOnly = 0;
    // Starts at a value no case expects, so the checks below show that AddUrl writes the number on
    // refusal too: the listed entry's number for a duplicate, 0 for an unsupported scheme.
    UrlId number = 99;
    ASSERT_TRUE(add("http://h/a", 1, &number));
    EXPECT_EQ(number, 1u);
    ASSERT_TRUE(add("http://k/b", 1, &number));
    EXPECT_EQ(number, 2u);
    EXPECT_FALSE(add("http://h/a", 1, &number));
    EXPECT_EQ(number, 1u);
    EXPECT_FALSE(add("news://x/", 1, &number));
    EXPECT_EQ(number, 0u);
    EXPECT_EQ(run.urlCount, 2u);
    EXPECT_EQ(run.retrievalList[1]->urlText, "http://k/b");
    EXPECT_EQ(run.retrievalList[1]->number, 2u);
    // Links to a host not met before create it when any host is allowed.
    EXPECT_NE(FindHost(run.slots[SchemeHttp], "k"), nullptr);
    UrlEntry probe;
    ParseUrl(probe, 0, "http://k/b");
    EXPECT_EQ(FindUrlNumber(run, probe), 2u);
    ParseUrl(probe, 0, "http://k/c");
    EXPECT_EQ(FindUrlNumber(run, probe), 0u);
}

TEST_F(AddUrlTest, DepthZeroAdmitsOnlyLevelZero) {
    fixture.settings.depth = 0;
    init();
    run.originHostOnly = 0;
    EXPECT_TRUE(add("http://h/", 0));
    EXPECT_FALSE(add("http://h/a.html", 1));
}

TEST_F(AddUrlTest, ImageLinksAreRefusedOnlyOnceTheInitialListIsBuilt) {
    fixture.settings.image_links = 0;
    init();
    run.originHostOnly = 0;
    // While this flag is set an image is accepted although image_links is 0. Clearing it makes the
    // same setting refuse the next one.
    run.buildingList = 1;
    EXPECT_TRUE(add("http://h/listed.gif", 0));
    run.buildingList = 0;
    EXPECT_FALSE(add("http://h/linked.jpeg", 1));
}

// The start URLs set the directories that --no-parent keeps links below;
// a link out of the scope is logged once however often it is met.
TEST_F(AddUrlTest, LinksStayWithinTheScopeOfTheStartUrls) {
    fixture.settings.no_parent = 1;
    fixture.settings.exclude = "\\?print";
    init();
    run.originHostOnly = 0;
    // The scope is the directory of the start URL's path: "/docs/v2/" here, and "/other/" for
    // "/other/start.html" on the next host. "/docs/v1/" lies beside the first and is refused.
    EXPECT_TRUE(add("http://h/docs/v2/", 0));
    EXPECT_TRUE(add("http://k/other/start.html", 0));
    newLogLines();
    EXPECT_TRUE(add("http://h/docs/v2/a.html"));
    EXPECT_TRUE(add("http://k/other/b.html"));
    EXPECT_FALSE(add("http://h/docs/v1/"));
    EXPECT_FALSE(add("http://h/docs/v1/"));
    // This URL is inside the scope and is refused by the exclude pattern, with the same message as
    // one outside it.
    EXPECT_FALSE(add("http://h/docs/v2/a.html?print=1"));
    EXPECT_EQ(newLogLines(),
              "Warning:  Out of retrieval bounds URL \"http://h/docs/v1/\"\r\n"
              "Warning:  Out of retrieval bounds URL \"http://h/docs/v2/a.html?print=1\"\r\n");
}

TEST_F(AddUrlTest, LinksToPortsOfOtherServicesAreOutOfBounds) {
    init();
    run.originHostOnly = 0;
    for (const char* url : {"http://h:25/", "https://h:6667/", "http://h:10080/x"}) {
        EXPECT_FALSE(add(url)) << url;
    }
    EXPECT_TRUE(add("http://h:8080/"));
    EXPECT_TRUE(add("ftp://h:21/"));
}

TEST_F(AddUrlTest, FullListSetsMaxDocsHitButKeepsTheNewHost) {
    init(1);
    run.originHostOnly = 0;
    EXPECT_TRUE(add("http://h/", 0));
    newLogLines();
    // The one place is taken, so this URL is refused for the full list. Its host has been created
    // by then, which shows that hosts are added before the list's size is checked.
    EXPECT_FALSE(add("http://other/", 1));
    EXPECT_EQ(run.maxDocsHit, 1u);
    EXPECT_EQ(newLogLines(),
              "Warning:  Max docs exceeded.  URL \"http://other/\" not retrieved.\r\n");
    EXPECT_NE(FindHost(run.slots[SchemeHttp], "other"), nullptr);
}

// The dot in "h.com" lies outside the last segment and gives nothing, as does a dot with no text
// after it. A leading dot counts like others, so ".profile" gives "profile".
TEST(UrlExtensionTest, TakesTheLastSegmentsTextAfterItsLastDot) {
    struct Case {
        const char* url;
        const char* extension;
    } cases[] = {
        {"http://h/a.tar.gz", "gz"}, {"http://h/", ""},
        {"http://h/dir.zip/x", ""},  {"http://h/x.", ""},
        {"http://h.com/", ""},       {"http://h/.profile", "profile"},
        {"ftp://f/a/b.c?d", "c?d"},  {"http://h/a?x=/b.gif", "gif"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UrlExtension(c.url), c.extension) << c.url;
    }
    EXPECT_TRUE(IsNotConvertible("z"));
    // Both "z" and "Z" are matched, yet "ZIP" is not: the comparison minds case, and the capital
    // form is known for this one extension.
    EXPECT_TRUE(IsNotConvertible("Z"));
    EXPECT_TRUE(IsNotConvertible("aifc"));
    EXPECT_FALSE(IsNotConvertible("ZIP"));
    EXPECT_FALSE(IsNotConvertible(""));
    EXPECT_TRUE(IsImage("tiff"));
    EXPECT_TRUE(IsImage("png"));
    EXPECT_TRUE(IsImage("svg"));
    EXPECT_FALSE(IsImage("PNG"));
}

TEST(StartListTest, UnsupportedSchemeEndsTheRunBeforeTheLoop) {
    test::RunFixture fixture(test::TestSettings());
    fixture.start("", "news://s/g");
    ASSERT_EQ(fixture.frontEnd.boxes.size(), 1u);
    EXPECT_EQ(fixture.frontEnd.boxes[0].request.text,
              "Error:  Protocol not supported in \"news://s/g.\"");
    // Neither a "begin" nor the installing of the hook is recorded, so the run ended before output
    // and network were touched.
    EXPECT_TRUE(fixture.output.events.empty());
    EXPECT_TRUE(fixture.network.events.empty());
}

TEST(StartListTest, InvalidStartUrlIsReportedWithItsText) {
    test::RunFixture fixture(test::TestSettings());
    fixture.start("", "h.com/x");
    ASSERT_EQ(fixture.frontEnd.boxes.size(), 1u);
    EXPECT_EQ(fixture.frontEnd.boxes[0].request.text, "Encountered invalid URL:  h.com/x");
    EXPECT_TRUE(fixture.output.events.empty());
}

TEST(StartListTest, NotConvertibleStartUrlWalksAnEmptyList) {
    test::TempDir dir;
    test::RunFixture fixture(test::TestSettings());
    fixture.settings.logfile = dir.file("run.log");
    fixture.start("", "http://h/a.zip");
    ASSERT_EQ(fixture.frontEnd.boxes.size(), 1u);
    EXPECT_EQ(fixture.frontEnd.boxes[0].request.text,
              "Error:  Could not retrieve URL:  \"http://h/a.zip\"");
    // The output is opened and closed even though the list is empty. The refused start URL gets an
    // error box and log line but is not counted as a retrieval failure, as the total of 0 below
    // shows.
    EXPECT_EQ(fixture.output.events, (std::vector<std::string>{"begin", "end"}));
    EXPECT_TRUE(fixture.network.events.size() == 2);  // the hook, installed and removed
    std::string log = test::ReadFile(dir.file("run.log"));
    EXPECT_NE(log.find("Warning:  File format not convertable.  URL \"http://h/a.zip\" not "
                       "retrieved.\r\nError:  Could not retrieve URL:  \"http://h/a.zip\"\r\n"),
              std::string::npos);
    EXPECT_NE(log.find("Total URL retrieval failures:  0\r\n"), std::string::npos);
}

}  // namespace
}  // namespace gtrx
