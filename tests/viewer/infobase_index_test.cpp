/*
 * Checks how a parsed flat file is divided into pages and how one page becomes paragraphs to show.
 * ParseFlatFile gives the model, InfobaseIndex finds the page borders, titles, URLs and the
 * outline in it, and BuildPageContent turns one of those pages into styled runs, links and
 * destinations. Both later steps work from the same model, so it stays alive beside the index.
 */
#include "flatfile/infobase_index.h"

#include <gtest/gtest.h>

#include "flatfile/flat_file_reader.h"
#include "viewer/page_content.h"

namespace gtrx {
namespace {

// Two documents as the converter writes them (a title, headings), a third
// without a title, and the header's empty records before them.
constexpr char kInfobase[] =
    "<CM>header</CM>\r\n<DI:\"default.def\">\r\n<RD>"
    "<RD:Title><NT:1,1>http://h/a<CR>URL ID: 00001#</NT><JD:\"00001#\">A page\r\n<RD>"
    "<RD:\"Heading 1\">A page\r\n<RD><RD:\"Heading 2\">First\r\n<RD>text"
    "<RD:\"Heading 3\">Deeper\r\n<RD><RD:\"Heading 2\">Second\r\n<RD>"
    "<RD><NT:1,1>http://h/b<CR>URL ID: 00002#</NT><JD:\"00002#\"> \r\n<RD:Title>B page\r\n<RD>"
    "<RD><NT:1,1>http://h/c<CR>URL ID: 00003#</NT><JD:\"00003#\">no title\r\n"
    "<RD:\"Heading 4\">Late\r\n";

// The third page has no title record: its note starts it, and its first heading, "Late", serves as
// its title. On the second page the note comes first, and the title after it must not open a page
// of its own.
TEST(InfobaseIndexTest, DividesPagesAtTitlesAndNotes) {
    std::unique_ptr<FlatFileModel> model = ParseFlatFile(kInfobase);
    InfobaseIndex index(*model);
    ASSERT_EQ(index.pages().size(), 3u);
    EXPECT_EQ(index.pages()[0].firstRecord, 0u);  // the header joins the first page
    EXPECT_EQ(index.pages()[0].title, "A page");
    EXPECT_EQ(index.pages()[0].url, "http://h/a");
    EXPECT_EQ(index.pages()[1].title, "B page");
    EXPECT_EQ(index.pages()[1].url, "http://h/b");  // its note stands before its title
    EXPECT_EQ(index.pages()[2].title, "Late");
    EXPECT_EQ(index.pages()[2].url, "http://h/c");
    EXPECT_EQ(index.pageOf(index.pages()[1].firstRecord), 1u);
    EXPECT_EQ(index.pageOf(static_cast<uint32_t>(model->records().size() - 1)), 2u);

    std::vector<std::string> outline;
    for (const ContentsEntry& entry : index.contents()) {
        // Indents by depth, so the nesting shows in the compared strings: a page has depth 0 and a
        // "Heading 4" has depth 4, even directly below its page.
        outline.push_back(std::string(entry.depth, ' ') + entry.title);
    }
    // The page's first heading repeating its title is left out.
    EXPECT_EQ(outline, (std::vector<std::string>{"A page", "  First", "   Deeper", "  Second",
                                                 "B page", "Late", "    Late"}));
}

TEST(InfobaseIndexTest, PageContentKeepsStylesParagraphsAndLinks) {
    std::unique_ptr<FlatFileModel> model = ParseFlatFile(
        "<RD:\"Heading 2\">Head\r\n<RD>a <BD+>b<BD-> <FD:\"Code Example\">c</FD:\"Code Example\">"
        "<HR><IN:0.50000,0.00000,-0.25000><FT:Symbol,SR,SY>\xB7<FT><TB><JL:Jump,\"00001#x\">"
        "link<EL><RD><PS:\"Separator - Top\"><HR><PS:\"Separator - Bottom\"><RD>"
        "<JU:CN>caf\xE9<JD:\"00001#x\">");
    InfobaseIndex index(*model);
    PageContent page = BuildPageContent(*model, index.pages()[0]);
    std::vector<std::string> paragraphs;
    for (const Paragraph& p : page.paragraphs) {
        paragraphs.push_back(std::to_string(static_cast<int>(p.kind)) + " " + p.text);
    }
    // The number before each text is the paragraph's kind. The first, empty entry is the record
    // before the first heading, and the 2 is the separator. An <HR> starts a new paragraph inside
    // a record, the Symbol byte B7 becomes a bullet, and the byte E9 becomes UTF-8.
    EXPECT_EQ(paragraphs,
              (std::vector<std::string>{"0 ", "0 Head", "0 a b c", "0 \xE2\x80\xA2\tlink", "2 ",
                                        "0 ", "0 caf\xC3\xA9"}));
    const Paragraph& styled = page.paragraphs[2];
    // A new run starts where the style changes: "a ", "b", " " and "c".
    ASSERT_EQ(styled.runs.size(), 4u);
    EXPECT_TRUE(styled.runs[1].style.bold);
    EXPECT_EQ(styled.runs[3].style.face, FontFace::Mono);
    EXPECT_TRUE(page.paragraphs[1].runs[0].style.bold);  // a heading
    const Paragraph& item = page.paragraphs[3];
    // Indents are held at 1440 to the inch: 0.5 gives 720 and -0.25 gives -360.
    EXPECT_EQ(item.left, 720);
    EXPECT_EQ(item.firstLine, -360);
    // A run's link is an index into the page's links, so 0 is the first one.
    EXPECT_EQ(item.runs.back().link, 0);
    EXPECT_EQ(page.links[0].target, "00001#x");
    EXPECT_EQ(page.paragraphs[6].justify, 1);
    // A destination maps to the index of its paragraph, here the seventh.
    EXPECT_EQ(page.destinations.at("00001#x"), 6u);
}

}  // namespace
}  // namespace gtrx
