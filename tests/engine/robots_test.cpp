#include "engine/robots.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "engine/url_resolution.h"
#include "tests/engine/run_doubles.h"
#include "tests/support/temp_dir.h"

namespace gtrx {
namespace {

using Strings = std::vector<std::string>;
using namespace std::string_view_literals;

// The rules as "allow /x" and "disallow /y".
Strings Rules(const CHost& host) {
    Strings rules;
    for (const RobotsRule& rule : host.robots.rules) {
        rules.push_back((rule.allow ? "allow " : "disallow ") + rule.pattern);
    }
    return rules;
}

struct GroupCase {
    const char* name;
    // A view with its own length lets the binary case contain a zero byte, which a plain C string
    // would end at.
    std::string_view text;
    RobotsState state;
    Strings rules;
};

// The groups that apply: the program's own when there is one, else "*".
TEST(ParseRobotsTextTest, TheMostSpecificGroupApplies) {
    const GroupCase cases[] = {
        {"empty file", "", RobotsNone, {}},
        {"empty disallow", "User-agent: *\nDisallow:\n", RobotsNone, {}},
        {"star group denies all",
         "User-agent: *\r\nDisallow: /\r\n",
         RobotsDenyAll,
         {"disallow /"}},
        {"denial with an allow",
         "User-agent: *\nDisallow: /\nAllow: /pub\n",
         RobotsRules,
         {"disallow /", "allow /pub"}},
        {"field names in any case",
         "USER-AGENT: *\nDISALLOW: /private\nallow: /private/ok\n",
         RobotsRules,
         {"disallow /private", "allow /private/ok"}},
        {"own group over the star group",
         "User-agent: *\nDisallow: /star\n\nUser-agent: varox_GATHERIX/1.0\nDisallow: /own\n",
         RobotsRules,
         {"disallow /own"}},
        {"own groups merge",
         "User-agent: Varox_Gatherix\nDisallow: /a\n"
         "User-agent: other\nDisallow: /b\nUser-agent: Varox_Gatherix\nDisallow: /c\n",
         RobotsRules,
         {"disallow /a", "disallow /c"}},
        {"several agents share a group",
         "User-agent: other\nUser-agent: Varox_Gatherix\n"
         "Disallow: /shared\n",
         RobotsRules,
         {"disallow /shared"}},
        {"a name that only begins alike is another",
         "User-agent: Varox\nDisallow: /\nUser-agent: Varox_GatherixBot\nDisallow: /\n",
         RobotsNone,
         {}},
        {"another robot's group", "User-agent: OtherBot\nDisallow: /\n", RobotsNone, {}},
        {"other fields keep the group",
         "User-agent: *\nCrawl-delay: 2\nNoindex: /x\n"
         "Disallow: /y\nSitemap: http://h/s.xml\nDisallow: /z\n",
         RobotsRules,
         {"disallow /y", "disallow /z"}},
        {"blanks before the field",
         "User-agent: *\n  Disallow: /x\n",
         RobotsRules,
         {"disallow /x"}},
        {"rules before any group", "Disallow: /x\nUser-agent: *\n", RobotsNone, {}},
        {"comments and a file ending mid-field",
         "\xEF\xBB\xBF# robots\nUser-agent: * # everyone\nDisallow: /x # no\nUser-agent:",
         RobotsRules,
         {"disallow /x"}},
        {"lines ending in CR",
         "User-agent: *\rDisallow: /cgi-bin",
         RobotsRules,
         {"disallow /cgi-bin"}},
        {"patterns normalised as URLs",
         "User-agent: *\nDisallow: /%7euser/caf\xC3\xA9 x\n",
         RobotsRules,
         {"disallow /~user/caf%C3%A9%20x"}},
        {"binary noise", "\x01\xff\x00User-agent\xfe:\n\n\r"sv, RobotsNone, {}},
    };
    for (const GroupCase& c : cases) {
        CHost host("h", SchemeHttp);
        ParseRobotsText(c.text, host);
        EXPECT_EQ(host.robotsState, c.state) << c.name;
        EXPECT_EQ(Rules(host), c.rules) << c.name;
    }
}

struct PathCase {
    const char* url;
    RobotsState verdict;
};

// The longest matching pattern decides, Allow winning a tie; "*" stands for
// any text, a final "$" for the end; URLs are compared normalised.
TEST(CheckRobotsTest, TheLongestMatchDecides) {
    CHost host("h", SchemeHttp);
    ParseRobotsText(
        "User-agent: *\n"
        "Disallow: /private\n"
        "Allow: /private/open\n"
        "Disallow: /*.gif$\n"
        "Disallow: /cgi-bin/*?session=\n"
        "Disallow: /rb/img/\n"
        "Allow: /tie\n"
        "Disallow: /tie\n"
        "Disallow: /%7Euser/\n"
        "Disallow: /end$\n"
        "Disallow: /a*b*c\n",
        host);
    const PathCase cases[] = {
        {"http://h/private/x.html", RobotsRules},   {"http://h/privateer.html", RobotsRules},
        {"http://h/Private/x.html", RobotsNone},    {"http://h/private/open/x.html", RobotsNone},
        {"http://h/pics/a.gif", RobotsRules},       {"http://h/pics/a.gif?size=2", RobotsNone},
        {"http://h/pics/a.GIF", RobotsNone},        {"http://h/cgi-bin/x?session=1", RobotsRules},
        {"http://h/cgi-bin/x?page=1", RobotsNone},  {"http://h/rb/ok/./../img/x.gif", RobotsRules},
        {"http://h/rb/%69mg/y.png", RobotsRules},   {"http://h/tie.html", RobotsNone},
        {"http://h/~user/index.html", RobotsRules}, {"http://h/end", RobotsRules},
        {"http://h/end/more", RobotsNone},          {"http://h/axxbxxc", RobotsRules},
        {"http://h/axxcxxb", RobotsNone},           {"http://h/", RobotsNone},
    };
    for (const PathCase& c : cases) {
        UrlEntry entry;
        ParseUrl(entry, 0, c.url);
        EXPECT_EQ(CheckRobots(host, entry), c.verdict) << c.url;
    }
}

TEST(CheckRobotsTest, TheRobotsFileItselfAndOtherStatesAnswerForThemselves) {
    CHost host("h", SchemeHttp);
    ParseRobotsText("User-agent: *\nDisallow: /\nAllow: /pub/\n", host);
    UrlEntry entry;
    ParseUrl(entry, 0, "http://h/robots.txt");
    EXPECT_EQ(CheckRobots(host, entry), RobotsNone);
    ParseUrl(entry, 0, "http://h/private");
    EXPECT_EQ(CheckRobots(host, entry), RobotsRules);
    for (RobotsState state : {RobotsUnknown, RobotsNone, RobotsDenyAll, RobotsUnreachable}) {
        host.robotsState = state;
        EXPECT_EQ(CheckRobots(host, entry), state);
    }
}

TEST(ReadRobotsFileTest, CrawlDelayIsTheLargestOfTheGroups) {
    struct Case {
        std::string_view text;
        uint32_t milliseconds;
    };
    const Case cases[] = {
        {"User-agent: *\nCrawl-delay: 2\n", 2000},
        {"User-agent: *\nCrawl-delay: 0.5\n", 500},
        {"User-agent: *\nCrawl-delay: 3\nUser-agent: *\nCrawl-delay: 1.25\n", 3000},
        {"User-agent: *\nCrawl-delay: 9\nUser-agent: Varox_Gatherix\nCrawl-delay: 1\n", 1000},
        {"User-agent: other\nCrawl-delay: 9\n", 0},
        {"User-agent: *\nCrawl-delay: soon\nCrawl-delay: -1\nCrawl-delay: 1.2.3\n", 0},
        {"User-agent: *\nCrawl-delay: 99999999999999\n", 4294967295u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadRobotsFile(c.text, kAgentName).group.crawlDelayMs, c.milliseconds) << c.text;
    }
}

TEST(ReadRobotsFileTest, SitemapLinesBelongToNoGroup) {
    RobotsFile file = ReadRobotsFile(
        "Sitemap: http://h/first.xml\nUser-agent: other\nDisallow: /\n"
        "SITEMAP:   http://h/second.xml.gz  # compressed\nSitemap:\n",
        kAgentName);
    EXPECT_EQ(file.sitemaps, (Strings{"http://h/first.xml", "http://h/second.xml.gz"}));
    EXPECT_TRUE(file.group.rules.empty());
}

TEST(ReadRobotsFileTest, OnlyTheFirst500KiBAreRead) {
    std::string text = "User-agent: *\nDisallow: /first\n";
    text += std::string(kMaxRobotsFileBytes - text.size() - 5, '#') + "\nDisallow: /late\n";
    RobotsGroup group = ReadRobotsFile(text, kAgentName).group;
    ASSERT_EQ(group.rules.size(), 1u);
    EXPECT_EQ(group.rules[0].pattern, "/first");
}

TEST(ParseRobotsTest, ReadsAndDeletesTheFetchedFile) {
    test::TempDir dir;
    test::RunFixture fixture(test::TestSettings());
    FetchRecord record{};
    std::string path = dir.file("robots");
    test::WriteFile(path, "User-agent: *\nDisallow: /x\n");
    // resultFile is a fixed-size field, so the path and its terminating zero must fit in it.
    std::strcpy(record.resultFile, path.c_str());
    CHost host("h", SchemeHttp);
    ParseRobots(*fixture.run, record, host);
    EXPECT_EQ(host.robotsState, RobotsRules);
    EXPECT_FALSE(std::filesystem::exists(path));

    // No file, or one that cannot be read: no restriction.
    CHost missing("m", SchemeHttp);
    // The record still names the file deleted by the first call, which provides the unreadable
    // case.
    ParseRobots(*fixture.run, record, missing);
    EXPECT_EQ(missing.robotsState, RobotsNone);
    FetchRecord none{};
    CHost empty("e", SchemeHttp);
    ParseRobots(*fixture.run, none, empty);
    EXPECT_EQ(empty.robotsState, RobotsNone);
}

}  // namespace
}  // namespace gtrx
