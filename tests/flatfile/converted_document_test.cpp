// The reader against what the converter writes for real documents.
#include <gtest/gtest.h>

#include "flatfile/flat_file_reader.h"
#include "tests/html/converter_fixture.h"

namespace gtrx {
namespace {

// Boils a parsed model down to lists of strings, so that a test can state a whole document's
// expected content in one comparison and a failure prints both lists.
class ConvertedDocumentTest : public test::ConverterTest {
  protected:
    // Each record's level name and heading, "Title: x"; records without a
    // level name are left out.
    static std::vector<std::string> Outline(const FlatFileModel& model) {
        std::vector<std::string> out;
        // Counts by index because heading() wants the record's number, while levelName() wants the
        // record itself.
        for (uint32_t r = 0; r < model.records().size(); ++r) {
            std::string_view level = model.levelName(model.records()[r]);
            if (!level.empty()) {
                out.push_back(std::string(level) + ": " + model.heading(r));
            }
        }
        return out;
    }

    // The texts of all elements of one kind, in document order, copied into strings of their own.
    static std::vector<std::string> Texts(const FlatFileModel& model, FlatElementKind kind) {
        std::vector<std::string> out;
        for (const FlatElement& element : model.elements()) {
            if (element.kind == kind) {
                out.emplace_back(model.text(element));
            }
        }
        return out;
    }
};

TEST_F(ConvertedDocumentTest, ReadsEveryConstructOfAnHtmlDocument) {
    options.browser = "/usr/bin/browser";
    options.followLinks = false;  // links to unlisted documents start the browser
    run.list("http://h/d/b.html");
    std::string flat = Convert(
        "<HTML><HEAD><TITLE>The  title</TITLE></HEAD><BODY>\n"
        "<H1><A NAME=\"top\">Caf&eacute; &lt;one&gt;</A></H1>\n"
        "<P><B>bold</B> <I>it</I> <U>under</U> <EM>em</EM> <CODE>code</CODE> &copy;\n"
        "<A HREF=\"#top\">up</A> <A HREF=\"b.html#x\">b</A> <A HREF=\"http://o/\">out</A>\n"
        "<UL><LI>one<LI>two</UL><OL><LI>first</OL><DL><DT>t<DD>d</DL>\n"
        "<PRE WIDTH=80>a\n\tb</PRE><CENTER>mid</CENTER><HR>\n"
        "<!-- a comment --><H2>Second</H2><BLOCKQUOTE>q</BLOCKQUOTE>\n"
        "<IMG SRC=\"gone.gif\" ALT=\"Logo\"></BODY></HTML>\n");

    std::unique_ptr<FlatFileModel> model = ParseFlatFile(flat);
    // The message is built only when the check fails, and then problems() has a first item to
    // show.
    EXPECT_TRUE(model->problems().empty()) << model->problems()[0].message << "\n" << flat;
    EXPECT_EQ(Outline(*model),
              (std::vector<std::string>{"Title: The title", "Heading 1: Caf\xC3\xA9 <one>",
                                        "Heading 2: Second"}));
    // The first destination stands for the document itself and carries its id with nothing after
    // the "#"; the second comes from the named anchor.
    EXPECT_EQ(Texts(*model, FlatElementKind::JumpDestination),
              (std::vector<std::string>{"00012#", "00012#top"}));
    EXPECT_EQ(Texts(*model, FlatElementKind::JumpLink),
              (std::vector<std::string>{"00012#top", "00001#x"}));
    // The first link is not in the HTML above: the converter adds one to the document's own
    // address.
    EXPECT_EQ(Texts(*model, FlatElementKind::ProgramLink),
              (std::vector<std::string>{"/usr/bin/browser http://h/d/a.html",
                                        "/usr/bin/browser http://o/"}));
    EXPECT_EQ(Texts(*model, FlatElementKind::FieldStart),
              (std::vector<std::string>{"Emphasis", "Code Example", "Blockquote"}));
    EXPECT_EQ(Texts(*model, FlatElementKind::ParagraphStyle),
              (std::vector<std::string>{"Separator - Top", "Separator - Bottom"}));
    const ElementPosition* top = model->destination("00012#top");
    // Guards the line below, which reads the record number through the pointer.
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(model->levelName(model->records()[top->record]), "Heading 1");
}

TEST_F(ConvertedDocumentTest, ReadsAPlainTextDocument) {
    std::unique_ptr<FlatFileModel> model =
        ParseFlatFile(Convert("line one\nline <two>\n\n\tindented\n", "text/plain"));
    EXPECT_TRUE(model->problems().empty());
    // Plain text brings no headings, so the title is the whole outline.
    EXPECT_EQ(Outline(*model), std::vector<std::string>{"Title: a.txt"});
    // The address, the id and the title are the converter's own; the document's lines follow.
    // "<two>" must come back as text and not be taken for a code.
    EXPECT_EQ(Texts(*model, FlatElementKind::Text),
              (std::vector<std::string>{"http://h/d/a.html", "URL ID: 00012#", "a.txt", "line one",
                                        " line <two>", "indented", " "}));
}

}  // namespace
}  // namespace gtrx
