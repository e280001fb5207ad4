#include "flatfile/page_reader.h"

#include <gtest/gtest.h>

#include "tests/flatfile/pages_read_alone.h"
#include "tests/support/temp_dir.h"

namespace gtrx {
namespace {

constexpr char kHeader[] = "<CM>\r\n** Definition File **\r\n</CM>\r\n<DI:\"default.def\">\r\n";

std::string Document(int id, const std::string& title, const std::string& body) {
    std::string number = std::to_string(id);
    return "<RD><RD:Title><NT:1,1>http://h/" + number + "<CR>URL ID: " + number + "#</NT><JD:\"" +
           number + "#\">" + title + "\r\n<RD><RD:\"Heading 1\">" + title + "\r\n<RD>" + body +
           "\r\n";
}

// What the parser carries from one record into the next, at the places
// where a page begins.
TEST(PageReaderTest, EachPageReadsAsInTheWholeFile) {
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"documents with titles", kHeader + Document(1, "One", "a <BD+>b<BD-> c") +
                                      Document(2, "Two", "d") + Document(3, "Three", "e")},
        {"a document without a title begins at its note",
         kHeader + Document(1, "One", "a") +
             "<RD><RD><NT:1,1>http://h/2<CR>URL ID: 2#</NT>untitled\r\n<RD>more\r\n" +
             Document(3, "Three", "b")},
        {"a link left open across pages",
         kHeader + Document(1, "One", "<JL:Jump,\"2#\">open") + Document(2, "Two", "c<EL>d")},
        {"a comment over a record break is no break",
         kHeader + Document(1, "One", "a<CM><RD:Title>not a page</CM>b") + Document(2, "Two", "c")},
        {"the file ends inside the last page's note",
         kHeader + Document(1, "One", "a") + "<RD:Title><NT:1,1>http://h/2<CR>cut"},
        {"the file ends at a record break", kHeader + Document(1, "One", "a") + "<RD:Title>"},
        {"characters, control bytes and stray codes",
         kHeader + Document(1, "Caf\xE9", "<CH:931>\x01x < y <ZZ>") + Document(2, "\x80", "z")},
        {"no record break at all", "just text"},
        {"nothing", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(test::PagesReadAloneDiffer(c.bytes), "") << c.what;
    }
}

TEST(PageReaderTest, StopsWhenAskedAndSaysWhyAFileCannotBeRead) {
    std::string bytes = kHeader + Document(1, "One", "a") + Document(2, "Two", "b");
    std::vector<std::string> titles;
    EXPECT_FALSE(ReadPagesOf(bytes, [&](const PageRead& read) {
        titles.push_back(read.page.title);
        return false;
    }));
    EXPECT_EQ(titles, std::vector<std::string>{"One"});

    test::TempDir dir;
    test::WriteFile(dir.file("empty.vff"), "");
    std::string error;
    EXPECT_FALSE(ReadPages(
        dir.file("empty.vff"), [](const PageRead&) { return true; }, error));
    EXPECT_EQ(error, dir.file("empty.vff") + " is not a Varox flat file: it is empty.");
}

}  // namespace
}  // namespace gtrx
