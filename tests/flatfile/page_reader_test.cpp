/*
 * Compares a flat file read page by page with the same file read as a whole, and a file still
 * being written with the finished one. One table of awkward page boundaries feeds both
 * comparisons: PagesReadAloneDiffer() makes the first, and Described() turns each page into text
 * for the second. The last test covers two ways a reading ends early, a callback that returns
 * false and a file that cannot be read.
 */
#include "flatfile/page_reader.h"

#include <gtest/gtest.h>

#include "tests/flatfile/pages_read_alone.h"
#include "tests/support/temp_dir.h"

namespace gtrx {
namespace {

constexpr char kHeader[] = "<CM>\r\n** Definition File **\r\n</CM>\r\n<DI:\"default.def\">\r\n";

// Three records carry content: the title with its note and destination, the heading, and the body.
// A bare RD also stands before the title and before the heading. The destination is the unpadded
// number, so id 2 gives 2#, which the link left open across pages names.
std::string Document(int id, const std::string& title, const std::string& body) {
    std::string number = std::to_string(id);
    return "<RD><RD:Title><NT:1,1>http://h/" + number + "<CR>URL ID: " + number + "#</NT><JD:\"" +
           number + "#\">" + title + "\r\n<RD><RD:\"Heading 1\">" + title + "\r\n<RD>" + body +
           "\r\n";
}

struct Case {
    const char* what;
    std::string bytes;
};

// What the parser carries from one record into the next, at the places
// where a page begins.
std::vector<Case> PageBoundaryCases() {
    return {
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
}

TEST(PageReaderTest, EachPageReadsAsInTheWholeFile) {
    for (const Case& c : PageBoundaryCases()) {
        EXPECT_EQ(test::PagesReadAloneDiffer(c.bytes), "") << c.what;
    }
}

// Each page given, as the search index takes it.
std::string Described(const PageRead& read) {
    // Record numbers count within the page's own model, so firstRecord is added to give the
    // file's: 1 to 3 in a model that starts at record 5 becomes 6-8. Offsets and lines already
    // count from the start of the file.
    std::string text = std::to_string(read.number) + " " + read.page.title + " " + read.page.url +
                       " " + std::to_string(read.firstRecord + read.page.firstRecord) + "-" +
                       std::to_string(read.firstRecord + read.page.endRecord) + " to " +
                       std::to_string(read.end) + ":";
    for (uint32_t r = read.page.firstRecord; r < read.page.endRecord; ++r) {
        const FlatRecord& record = read.model.records()[r];
        text += " [" + std::to_string(record.offset) + "/" + std::to_string(record.line) + " " +
                read.model.recordText(r) + "]";
    }
    return text + "\n";
}

// A file read while it is written, cut anywhere (inside codes and
// characters too), gives the pages of the whole file.
TEST(PageReaderTest, AFileReadWhileWrittenGivesThePagesOfTheWholeFile) {
    for (const Case& c : PageBoundaryCases()) {
        std::string whole;
        ReadPagesOf(c.bytes, [&](const PageRead& read) {
            whole += Described(read);
            return true;
        });
        std::string_view bytes = c.bytes;
        for (size_t cut = 0; cut <= bytes.size(); ++cut) {
            std::string given;
            PageStream stream([&](const PageRead& read) {
                given += Described(read);
                return true;
            });
            // Each call passes all the bytes so far, not only the new ones: a cut at 10 gives 5
            // bytes, then 10, then the file. Pages add up over the three calls, so one given
            // twice, or before it was complete, would differ from the whole.
            stream.read(bytes.substr(0, cut / 2));
            stream.read(bytes.substr(0, cut));
            stream.finish(bytes);
            ASSERT_EQ(given, whole) << c.what << ", cut at " << cut;
        }
    }
}

TEST(PageReaderTest, StopsWhenAskedAndSaysWhyAFileCannotBeRead) {
    std::string bytes = kHeader + Document(1, "One", "a") + Document(2, "Two", "b");
    std::vector<std::string> titles;
    // Returning false ends the reading after that page, and ReadPagesOf() passes the false on.
    EXPECT_FALSE(ReadPagesOf(bytes, [&](const PageRead& read) {
        titles.push_back(read.page.title);
        return false;
    }));
    EXPECT_EQ(titles, std::vector<std::string>{"One"});

    test::TempDir dir;
    test::WriteFile(dir.file("empty.vff"), "");
    // ReadPages() reports by Status, so its message can name the path as given and the reason.
    Status read = ReadPages(dir.file("empty.vff"), [](const PageRead&) { return true; });
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.message(), dir.file("empty.vff") + " is not a Varox flat file: it is empty.");
}

}  // namespace
}  // namespace gtrx
