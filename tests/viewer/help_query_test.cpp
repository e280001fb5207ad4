/*
 * Checks which record a query finds and how the text commands of the help link are read. RunQuery
 * takes a model and either a level with its heading or plain words, and gives a record number or
 * nothing. It runs here on a small infobase parsed from a string and on gtxhelp.nfo, which the
 * build must have put under GTRX_BIN_DIR first. ParseHelpCommand is called directly on strings, so
 * no help server has to run.
 */
#include "viewer/help_query.h"

#include <gtest/gtest.h>

#include "engine/message_catalogue.h"
#include "flatfile/flat_file_reader.h"
#include "tests/support/result_value.h"
#include "viewer/help_server.h"

namespace gtrx {
namespace {

// An empty record means that the query must find nothing.
struct QueryCase {
    const char* query;
    bool matchCase;
    std::optional<uint32_t> record;
};

TEST(HelpQueryTest, FindsHeadingsByLevelAndWordsInText) {
    // Records: 0 header, 1 title, 2 "Heading 2", 3 text, 4 "Heading 3".
    std::unique_ptr<FlatFileModel> model = ParseFlatFile(
        "<RD:Title><NT:1,1>file://x<CR>URL ID: 00001#</NT>Manual\r\n"
        "<RD:\"Heading 2\"><JD:\"00001#s\">Setting  <BD+>up:<BD->\r\n"
        "<RD>Your <IT+>e-mail<IT-> address, please.<CR>More"
        "<RD:\"Heading 3\">E-MAIL Address:");
    // "Sub-Heading 1" names the level "Heading 2", so the number in a query is one below the
    // level's own. A heading must match as a whole, which is why "Setting" alone finds nothing,
    // while runs of blanks count as one. Plain words match across style codes and line breaks;
    // "e-mail address" fits records 3 and 4, and the earlier one is the answer.
    const QueryCase cases[] = {
        {"[Level Sub-Heading 1/Setting up:]", false, 2},
        {"[Level Heading 2/setting UP:]", false, 2},
        {"[Level Sub-Heading 1/setting UP:]", true, std::nullopt},
        {"[Level Sub-Heading 2/E-MAIL Address:]", false, 4},
        {"[Level sub-heading 2/ E-MAIL  Address: ]", false, 4},
        {"[Level Sub-Heading 1/E-MAIL Address:]", false, std::nullopt},
        {"[Level Title/Manual]", false, 1},
        {"[Level Sub-Heading 1/Setting]", false, std::nullopt},
        {"[Level Sub-Heading 1]", false, std::nullopt},
        {"e-mail address", false, 3},
        {"E-mail address", true, std::nullopt},
        {"address, please. More", false, 3},
        {"file://x", false, std::nullopt},  // notes are not searched
        {"   ", false, std::nullopt},
    };
    for (const QueryCase& c : cases) {
        EXPECT_EQ(RunQuery(*model, c.query, c.matchCase), c.record) << c.query;
    }
}

// The help infobase gathered from the manual at build time answers every
// topic of the program, and the viewer's own.
TEST(HelpQueryTest, EveryHelpTopicLandsOnItsSectionOfTheBuiltHelp) {
    std::string error;
    std::unique_ptr<FlatFileModel> help =
        test::ValueOr(ReadInfobase(std::string(GTRX_BIN_DIR) + "/nfo/gtxhelp.nfo"), error);
    ASSERT_NE(help, nullptr) << error;
    // The loop relies on the topic ids from IdHelpRetrieving to IdHelpEmail being consecutive,
    // each with a topic in the catalogue.
    for (int id = IdHelpRetrieving; id <= IdHelpEmail; ++id) {
        std::string topic = CatalogueText(id);
        std::optional<uint32_t> record = RunQuery(*help, topic, false);
        ASSERT_TRUE(record) << topic;
        // "[Level Sub-Heading N/Heading]": level N + 1, that heading.
        std::string heading = topic.substr(topic.find('/') + 1);
        // Drops the closing bracket that the topic text still carries after its heading.
        heading.pop_back();
        EXPECT_EQ(help->heading(*record), heading);
        // The level is read as one digit: '1' plus 1 gives "Heading 2". A level of two digits
        // would need other code.
        char level = topic[std::string("[Level Sub-Heading ").size()];
        EXPECT_EQ(help->levelName(help->records()[*record]),
                  std::string("Heading ") + static_cast<char>(level + 1));
    }
    EXPECT_TRUE(RunQuery(*help, "[Level Sub-Heading 1/The viewer, gtxview:]", false));
    EXPECT_TRUE(RunQuery(*help, "[Level Sub-Heading 2/The query language]", false));
}

TEST(HelpQueryTest, ReadsTheHelpLinksCommands) {
    struct CommandCase {
        const char* text;
        std::optional<HelpCommand::Kind> kind;
        std::string argument;
        int mode;
        bool matchCase;
    };
    using K = HelpCommand::Kind;
    // A path may itself hold quotes and commas, so the argument cannot end at the first quote.
    // Mode 3 is refused, as are a missing mode, a lower-case name and a trailing blank. Commands
    // without a mode or a case flag leave 0 and false.
    const CommandCase cases[] = {
        {"[Open(\"/p/nfo/gtxhelp.nfo\",2)]", K::Open, "/p/nfo/gtxhelp.nfo", 2, false},
        {"[Open(\"/a \"quoted\",x.nfo\",1)]", K::Open, "/a \"quoted\",x.nfo", 1, false},
        {"[Query(\"[Level Sub-Heading 1/Setting up:]\",FALSE)]", K::Query,
         "[Level Sub-Heading 1/Setting up:]", 0, false},
        {"[Query(\"words\",TRUE)]", K::Query, "words", 0, true},
        {"[SetWinTop]", K::SetWinTop, "", 0, false},
        {"[Close]", K::Close, "", 0, false},
        {"[Open(\"/p\",3)]", std::nullopt, "", 0, false},
        {"[Open(\"/p\")]", std::nullopt, "", 0, false},
        {"[Query(\"q\",maybe)]", std::nullopt, "", 0, false},
        {"[close]", std::nullopt, "", 0, false},
        {"[SetWinTop] ", std::nullopt, "", 0, false},
        {"", std::nullopt, "", 0, false},
    };
    for (const CommandCase& c : cases) {
        std::optional<HelpCommand> command = ParseHelpCommand(c.text);
        // Stops the test on a mismatch, because the kind is dereferenced below whenever a command
        // was read.
        ASSERT_EQ(command.has_value(), c.kind.has_value()) << c.text;
        if (command) {
            EXPECT_EQ(command->kind, *c.kind) << c.text;
            EXPECT_EQ(command->text, c.argument) << c.text;
            EXPECT_EQ(command->mode, c.mode) << c.text;
            EXPECT_EQ(command->matchCase, c.matchCase) << c.text;
        }
    }
}

}  // namespace
}  // namespace gtrx
