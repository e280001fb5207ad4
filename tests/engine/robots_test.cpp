/*
 * Checks how robots.txt text becomes a host's state and rule list, and how that state then judges
 * single URLs. Parsing is tested on plain text first, then through ParseRobots, which takes the
 * text from a fetched file. CheckRobots depends on the state and rules that parsing left in the
 * host, so its test parses first and then changes the state by hand.
 */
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

// Copies the rules in list order. That order is sorted, not the order of the file: "/b /a\t/c"
// comes back as "/a", "/b", "/c".
Strings Rules(const CHost& host) {
    Strings rules;
    for (const CSListString* rule = host.disallowRules.first(); rule;
         rule = CSDList<CSListString>::next(rule)) {
        rules.push_back(rule->text());
    }
    return rules;
}

using namespace std::string_view_literals;

struct ParseCase {
    const char* name;
    // A view with its own length lets the binary case contain a zero byte, which a plain C string
    // would end at.
    std::string_view text;
    RobotsState state;
    Strings rules;
};

// The last Disallow line that applies sets the state: "/" followed by "/tmp" leaves RobotsRules
// with only "/tmp", and an empty Disallow clears what was gathered before. The program's own
// record ends the scan when it denies all or has an empty Disallow, but with a path such as "/own"
// a later star record still adds to it.
TEST(ParseRobotsTextTest, AppliesOnlyTheRecordsForTheProgram) {
    const ParseCase cases[] = {
        {"empty file", "", RobotsNone, {}},
        {"star record, empty disallow", "User-agent: *\nDisallow:\n", RobotsNone, {}},
        {"star record denies all", "User-agent: *\r\nDisallow: /\r\n", RobotsDenyAll, {}},
        {"keywords in capitals", "USER-AGENT: *\nDISALLOW: /private\n", RobotsRules, {"/private"}},
        {"several paths on one line",
         "User-agent: *\nDisallow: /b /a\t/c # note\n",
         RobotsRules,
         {"/a", "/b", "/c"}},
        {"record of another robot", "User-agent: OtherBot\nDisallow: /\n", RobotsNone, {}},
        {"own record in other letter case stops the scan",
         "User-agent: varox_GATHERIX\nDisallow: /\n\nUser-agent: *\nDisallow: /tmp\n",
         RobotsDenyAll,
         {}},
        {"own record with an empty disallow stops the scan",
         "User-agent: Varox_Gatherix\nDisallow:\nUser-agent: *\nDisallow: /\n",
         RobotsNone,
         {}},
        {"disallow line starting with a blank is ignored",
         "User-agent: *\n Disallow: /x\n",
         RobotsNone,
         {}},
        {"disallow outside a record is ignored", "Disallow: /x\nUser-agent: *\n", RobotsNone, {}},
        {"last applying line decides",
         "User-agent: *\nDisallow: /\nDisallow: /tmp\n",
         RobotsRules,
         {"/tmp"}},
        {"star and own rules accumulate",
         "User-agent: Varox_Gatherix\nDisallow: /own\n\nUser-agent: *\nDisallow: /star\n",
         RobotsRules,
         {"/own", "/star"}},
        {"empty star disallow wipes earlier rules",
         "User-agent: Varox_Gatherix\nDisallow: /own\n\nUser-agent: *\nDisallow:\n",
         RobotsNone,
         {}},
        {"a new user-agent after a disallow starts a new record",
         "User-agent: *\nDisallow: /a\nUser-agent: OtherBot\nDisallow: /b\n",
         RobotsRules,
         {"/a"}},
        {"comments and a file ending mid-field",
         "# robots\nUser-agent: * # everyone\nDisallow: /x\nUser-agent:",
         RobotsRules,
         {"/x"}},
        {"no line end at the end", "User-agent: *\nDisallow: /cgi-bin", RobotsRules, {"/cgi-bin"}},
        {"binary noise", "\x01\xff\x00User-agent\xfe:\n\n\r"sv, RobotsNone, {}},
    };
    for (const ParseCase& c : cases) {
        // A fresh host for each case keeps rules from accumulating across cases.
        CHost host("h", SchemeHttp);
        ParseRobotsText(c.text, host);
        EXPECT_EQ(host.robotsState, c.state) << c.name;
        EXPECT_EQ(Rules(host), c.rules) << c.name;
    }
}

// A rule matches from the start of the path, so "/private" covers "/privateer.html" but neither
// "/Private/x.html" nor "/a/private". The query takes part as well: "/cgi?x" covers "/cgi?x=1".
TEST(CheckRobotsTest, RulesArePathPrefixesWithCase) {
    CHost host("h", SchemeHttp);
    ParseRobotsText("User-agent: *\nDisallow: /private\nDisallow: /cgi?x\n", host);
    const std::pair<const char*, RobotsState> cases[] = {
        {"http://h/private/x.html", RobotsRules},
        {"http://h/privateer.html", RobotsRules},
        {"http://h/Private/x.html", RobotsNone},
        {"http://h/cgi?x=1", RobotsRules},
        {"http://h/", RobotsNone},
        {"http://h/a/private", RobotsNone},
    };
    for (const auto& [url, verdict] : cases) {
        UrlEntry entry;
        ParseUrl(entry, 0, url);
        EXPECT_EQ(CheckRobots(host, entry), verdict) << url;
    }
    UrlEntry entry;
    ParseUrl(entry, 0, "http://h/private");
    // This URL matches a rule, yet with any state other than RobotsRules tried here the host's
    // state itself is the answer.
    host.robotsState = RobotsDenyAll;
    EXPECT_EQ(CheckRobots(host, entry), RobotsDenyAll);
    host.robotsState = RobotsUnknown;
    EXPECT_EQ(CheckRobots(host, entry), RobotsUnknown);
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
