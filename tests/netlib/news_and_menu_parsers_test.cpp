// The line parsers of the Gopher and NNTP clients on lines no test server
// sends.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "netlib/command_reply.h"
#include "netlib/gopher_menu.h"
#include "netlib/nntp_overview.h"
#include "netlib/nntp_reply.h"

namespace trovel {
namespace {

// Hands literal lines to the parsers and checks the fields they return, with no connection or
// library startup involved. A line with too few fields or a bad number gives an empty optional,
// while an empty text field in an otherwise complete line is accepted. The reply helpers are
// tested apart from the parsers: one cuts a reply at its line end, the other judges its code.
TEST(GroupReplyTest, NeedsAnAcceptedCodeAndAllFiveFields) {
    struct Case {
        const char* reply;
        bool parses;
    };
    const Case cases[] = {
        {"211 10 1 10 comp.lang", true},
        {"211\t10\t1\t10\tcomp.lang extra words", true},
        {"299 0 0 0 g", true},  // judged by its first digit
        {"411 no such group", false},
        {"211 10 1 10", false},
        {"211 ten 1 10 g", false},
        {"211 10 -1 10 g", false},
        {"211 10 1 2147483648 g", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseGroupReply(c.reply).has_value(), c.parses) << c.reply;
    }
    std::optional<GroupReply> reply = ParseGroupReply("211  7 \t3  9 alt.test");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->count, 7);
    EXPECT_EQ(reply->first, 3);
    EXPECT_EQ(reply->last, 9);
    EXPECT_EQ(reply->group, "alt.test");
}

// A reply without a line end is taken whole. Acceptance compares only the first digit, so 201
// passes where 200 is expected, and an empty reply is refused.
TEST(GroupReplyTest, RepliesEndAtTheirFirstLineEnd) {
    EXPECT_EQ(ReplyLine("200 ready\r\nmore"), "200 ready");
    EXPECT_EQ(ReplyLine("200 ready\nmore"), "200 ready");
    EXPECT_EQ(ReplyLine("200 cut off"), "200 cut off");
    EXPECT_TRUE(ReplyAccepted("201 no posting", "200"));
    EXPECT_FALSE(ReplyAccepted("502 go away", "200"));
    EXPECT_FALSE(ReplyAccepted("", "200"));
}

TEST(OverviewLineTest, TakesSubjectNameAndBareMessageId) {
    // The name in parentheses is preferred to the address, and the angle brackets around the
    // message id are dropped.
    std::optional<OverviewEntry> entry =
        ParseOverviewLine("12\tHello\ta@b.c (Ann Example)\tdate\t<id@host>\trefs\t100\t3");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->subject, "Hello");
    EXPECT_EQ(entry->from, "Ann Example");
    EXPECT_EQ(entry->messageId, "id@host");

    entry = ParseOverviewLine("12\t\tAnn <a@b.c>\t\tbare-id");  // exactly four TABs
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->subject, "");
    EXPECT_EQ(entry->from, "Ann <a@b.c>");
    EXPECT_EQ(entry->messageId, "bare-id");

    // Three TABs are one too few to reach the message id.
    EXPECT_FALSE(ParseOverviewLine("12\tHello\tAnn\tdate"));
    EXPECT_FALSE(ParseOverviewLine("."));
}

TEST(MenuLineTest, FieldsEndAtTheirTabs) {
    std::optional<MenuItem> item = ParseMenuLine("1About\t1/about\thost.example\t70\t+");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->type, '1');
    EXPECT_EQ(item->display, "About");
    EXPECT_EQ(item->selector, "1/about");
    EXPECT_EQ(item->host, "host.example");
    EXPECT_EQ(item->port, "70");

    // A type character and three TABs are the least that parses.
    item = ParseMenuLine("0\t\t\t");  // every field empty
    ASSERT_TRUE(item);
    EXPECT_EQ(item->display, "");
    EXPECT_EQ(item->port, "");

    EXPECT_FALSE(ParseMenuLine("0text\tselector\thost"));
    EXPECT_FALSE(ParseMenuLine("."));
    EXPECT_FALSE(ParseMenuLine(""));
    EXPECT_FALSE(ParseMenuLine("\t\t\t"));  // the first TAB is the type character
}

}  // namespace
}  // namespace trovel
