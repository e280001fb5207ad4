// Headings, paragraphs, lists, PRE, CENTER and character styles.
#include <gtest/gtest.h>

#include "tests/html/converter_fixture.h"

namespace gtrx {
namespace {

struct StructureCase {
    const char* html;
    std::string body;  // the flat file without the document header
};

class TextStructureTest : public test::ConverterTest {
  protected:
    void ExpectBodies(std::initializer_list<StructureCase> cases) {
        for (const StructureCase& c : cases) {
            // A mismatch is reported with its HTML and the loop goes on, so one run shows all
            // failing cases.
            EXPECT_EQ(ConvertBody(c.html), c.body) << c.html;
        }
    }
};

// The paragraph indent of a list item one level deep. Each further level adds 0.5 to the first
// number, while the -0.25 that hangs the number or bullet to the left stays.
const std::string kIndent1 = "<IN:0.50000,0.00000,-0.25000>";
// The bullet is a character of the Symbol font, so the font has to be switched back before the tab
// and the item's text.
const std::string kBullet = "<FT:Symbol,SR,SY>\xB7<FT><TB>";
const std::string kCourier = "<FT:Courier New,SR><PT:10>";

TEST_F(TextStructureTest, TextRunsEndLinesAndCollapseWhiteSpace) {
    // The line end behind the comment becomes a text run of its own, a single space, because text
    // came before it. Each run is closed with a line end in the flat file.
    ExpectBodies({
        {"one  two\t\r\nthree", "one two three\r\n"},
        {"x<B>y", "x\r\n<BD+>y\r\n"},
        {"x<!-- c -->\n<B>", "x\r\n \r\n<BD+>"},
    });
    // Line ends alone count only after text.
    EXPECT_EQ(Convert("<B><!-- c -->\n</B>"), "<BD+><BD->");
}

TEST_F(TextStructureTest, TagsCountByTheirWholeNameWithOrWithoutAttributes) {
    // An ID on an element that is no anchor still becomes a jump target, written behind the
    // element's own code.
    ExpectBodies({
        {"x<P class=\"note\">y", "x\r\n<RD>y\r\n"},
        {"<B id=y>x</B >", "<BD+><JD:\"00012#y\">x\r\n<BD->"},
        {"<H2 CLASS=title>T</H2>", "<RD:\"Heading 2\">T\r\n<RD>"},
        {"<UL class=simple><LI class=item>a</UL>", "<RD><HR>" + kIndent1 + kBullet + "a\r\n<RD>"},
        {"x<BR/>y", "x\r\n<CR>y\r\n"},
        // Names that merely begin like a known one are other tags.
        {"<EMBED src=a><TTY><Bdi>x", "x\r\n"},
    });
}

TEST_F(TextStructureTest, ScriptsStyleSheetsAndCommentsAreNoText) {
    // Inside a script "<!--" opens no comment, so the "b" behind the script in the second case is
    // still read.
    ExpectBodies({
        {"<HEAD><STYLE>p > a { color: red }</STYLE><SCRIPT type=\"text/javascript\">"
         "if (a < b && c) document.write(\"<p>x</p>\");</SCRIPT></HEAD>text",
         "text\r\n"},
        {"a<script>/* <!-- */ x = '</scrip';</script>b", "a\r\nb\r\n"},
        {"a<!-- <b>c</b> -->b", "a\r\nb\r\n"},
    });
}

TEST_F(TextStructureTest, CharactersInTextAreDecoded) {
    // A "<" begins a code in the flat file, so one that is meant as text is written twice; ">"
    // stays single. The last case is three runs, because each "<" starts a new token, and so has
    // three line ends.
    ExpectBodies({
        // Double quotes keep a reference inside the text run; it is decoded all the same.
        {"say \"fish &amp; chips\" now", "say \"fish & chips\" now\r\n"},
        {"x \"a &lt;b&gt;\"", "x \"a <<b>\"\r\n"},
        // A "<" that opens no tag is text.
        {"if a < b or 1<2", "if a \r\n<< b or 1\r\n<<2\r\n"},
    });
}

// A line end in the HTML source parts the words around an inline element as
// a space does; next to a block element it is no text.
TEST_F(TextStructureTest, LineEndsBesideInlineElementsPartWords) {
    // The space is written at the start of the following run, as in "<EL> next", since the run
    // before was already closed. Before <P> or </LI> it is dropped, or the new paragraph would
    // begin with a blank.
    ExpectBodies({
        {"<A HREF=#x>word</A>\nnext", "<JL:Jump,\"00012#x\">word\r\n<EL> next\r\n"},
        {"<B>x</B>\n<I>y</I>", "<BD+>x\r\n<BD-><IT+> y\r\n<IT->"},
        {"<span>x</span>\n<span>y</span>", "x\r\n y\r\n"},
        {"a&amp;\nb &lt;\n&gt;", "a\r\n& b \r\n<< >"},
        {"<A HREF=#x>link</A>\n<P>y", "<JL:Jump,\"00012#x\">link\r\n<EL><RD>y\r\n"},
        {"<B>x</B>\n</LI>\n<LI>y",
         "<BD+>x\r\n<BD-><HR><IN:0.00000,0.00000,-0.25000>" + kBullet + "y\r\n"},
        {"x\n<P>\ny\n</P>\n", "x \r\n<RD>y \r\n"},
    });
}

TEST_F(TextStructureTest, RecordBreaksRestateTheStylesInForce) {
    // A new record loses the character styles, so those still open are written again behind it.
    // The order is fixed as bold, underline, italic, not the order of the tags: <I><U><B> comes
    // back as <BD+><UN+><IT+>. After </I> only the other two return.
    ExpectBodies({
        {"<B>x<H1>y</H1></B>", "<BD+>x\r\n<RD:\"Heading 1\"><BD+>y\r\n<RD><BD+><BD->"},
        {"<I>x<H2>y", "<IT+>x\r\n<RD:\"Heading 2\"><IT+>y\r\n"},
        {"<U>x<H3>y", "<UN+>x\r\n<RD:\"Heading 3\"><UN+>y\r\n"},
        {"<I><U><B>x<P>y</I>z<P>",
         "<IT+><UN+><BD+>x\r\n<RD><BD+><UN+><IT+>y\r\n<IT->z\r\n<RD><BD+><UN+>"},
    });
}

TEST_F(TextStructureTest, BlockElements) {
    // Neighbouring breaks are merged: "x<P></P>" writes one <RD>, not two. Tags of the document
    // frame and of forms write nothing, but the text inside them is kept.
    ExpectBodies({
        {"<H2>Intro</H2>", "<RD:\"Heading 2\">Intro\r\n<RD>"},
        {"<H6>x", "<RD:\"Heading 6\">x\r\n"},
        {"<TITLE>T</TITLE>", "<RD:Title>T\r\n<RD>"},
        {"x<HR>", "x\r\n<RD><PS:\"Separator - Top\"><HR><PS:\"Separator - Bottom\"><RD>"},
        {"x<BR></BR>", "x\r\n<CR><CR>"},
        {"x<P></P>", "x\r\n<RD>"},
        {"<HTML><HEAD></HEAD><BODY>x</BODY></HTML>", "x\r\n"},
        {"<ADDRESS>a</ADDRESS>", "<RD><FD:Address>a\r\n</FD:Address><RD>"},
        {"<BLOCKQUOTE>q</BLOCKQUOTE>", "<RD><FD:Blockquote>q\r\n</FD:Blockquote><RD>"},
        {"x<FORM><INPUT NAME=a><SELECT><OPTION>o</SELECT></FORM>", "x\r\no\r\n"},
    });
}

TEST_F(TextStructureTest, CenterNests) {
    // Outside a list each open level is stated again after the record break, so the inner text has
    // two codes. Surplus end tags do no harm, and the paragraph after them is not centered.
    ExpectBodies({
        {"<CENTER>x<CENTER>y", "<JU:CN>x\r\n<RD><JU:CN><JU:CN>y\r\n"},
        {"<UL><CENTER>x<CENTER>y", "<RD><JU:CN>x\r\n<HR><JU:CN>y\r\n"},
        {"<CENTER>x</CENTER></CENTER><P>y", "<JU:CN>x\r\n<RD>y\r\n"},
    });
}

TEST_F(TextStructureTest, PreformattedText) {
    // The line width is the WIDTH value divided by 1440: 80 / 1440 = 0.05556. The value is held at
    // 32767, so 99999 gives 22.75486, and 22.00000 is used without the attribute. A paragraph
    // inside PRE has to state the width again.
    ExpectBodies({
        {"<PRE>a\n\tb</PRE>",
         "<CR><RD><LW:22.00000>" + kCourier + "a<CR><LW:22.00000><TB>b\r\n<CR><RD>"},
        {"<PRE WIDTH=80>x", "<CR><RD><LW:0.05556>" + kCourier + "x\r\n"},
        {"<PRE WIDTH=99999>x", "<CR><RD><LW:22.75486>" + kCourier + "x\r\n"},
        {"<PRE>a<P>b</PRE>",
         "<CR><RD><LW:22.00000>" + kCourier + "a\r\n<RD><LW:22.00000>b\r\n<CR><RD>"},
        {"<PRE>a<PRE WIDTH=100>b</PRE>c</PRE></PRE>",
         "<CR><RD><LW:22.00000>" + kCourier + "a\r\n<HR><LW:0.06944>" + kCourier +
             "b\r\n<CR><HR><LW:0.06944>" + kCourier + "c\r\n<CR><RD>"},
        {"x</PRE>", "x\r\n"},
    });
}

// Highlighted code: every line feed in PRE stays, also next to tags, except
// the one right after the PRE start tag; after PRE they are layout again.
TEST_F(TextStructureTest, PreformattedTextKeepsItsLineFeedsBesideTags) {
    // A line feed in PRE is a line break followed by the width again, because the width must be
    // restated for the new line.
    const std::string lineBreak = "<CR><LW:22.00000>";
    ExpectBodies({
        {"<PRE>\n<span class=k>def</span> <span class=nf>f</span>():\n"
         "    <span class=k>return</span>\n<span class=mi>1</span>\n</PRE>\nafter",
         "<CR><RD><LW:22.00000>" + kCourier + "def\r\n \r\nf\r\n():" + lineBreak +
             "    \r\nreturn\r\n" + lineBreak + "\r\n1\r\n" + lineBreak + "\r\n<CR><RD>after\r\n"},
        {"<PRE>\r\n\r\nx</PRE>", "<CR><RD><LW:22.00000>" + kCourier + lineBreak + "x\r\n<CR><RD>"},
        {"<PRE><B>a</B>\n<!-- c -->\nb</PRE>", "<CR><RD><LW:22.00000>" + kCourier +
                                                   "<BD+>a\r\n<BD->" + lineBreak + "\r\n" +
                                                   lineBreak + "b\r\n<CR><RD>"},
        {"<P>\r\nText<B>\nbold", "<RD>Text\r\n<BD+> bold\r\n"},
    });
}

TEST_F(TextStructureTest, ListsIndentNumberAndBullet) {
    // Numbers belong to their own list, so the "b" after the inner bullet list is the first item
    // of the outer one. When </UL> closes the outer list around an OL, the indent shrinks by one
    // level and the numbering goes on with 2. An LI outside any list gets a bullet without indent.
    ExpectBodies({
        {"<OL><LI>a<LI>b</OL>",
         "<RD><HR>" + kIndent1 + "1.<TB>a\r\n<HR>" + kIndent1 + "2.<TB>b\r\n<RD>"},
        {"<UL><LI>a</UL>", "<RD><HR>" + kIndent1 + kBullet + "a\r\n<RD>"},
        {"<P><LI>a", "<RD><IN:0.00000,0.00000,-0.25000>" + kBullet + "a\r\n"},
        {"<DL><DT>t<DD>d</DL>",
         "<RD><HR><IN:0.50000,0.00000,0.00000>t\r\n<HR><IN:1.00000,0.00000,0.00000>d\r\n<RD>"},
        {"<OL><UL><LI>a</UL><LI>b", "<RD><RD><HR><IN:1.00000,0.00000,-0.25000>" + kBullet +
                                        "a\r\n<RD><HR>" + kIndent1 + "1.<TB>b\r\n"},
        // The innermost list of the closing tag's type ends, not the innermost list.
        {"<UL><OL><LI>a</UL><LI>b",
         "<RD><RD><HR><IN:1.00000,0.00000,-0.25000>1.<TB>a\r\n<RD><HR>" + kIndent1 + "2.<TB>b\r\n"},
        {"x</DL>", "x\r\n<RD>"},
    });
}

TEST_F(TextStructureTest, DeepListIndentsAreClamped) {
    std::string html;
    // Fifty levels of 0.5 make 25, and DD adds another 0.5. In units of 1/1440 that is 51 * 720 =
    // 36720, above the limit of 32767, which is printed as 22.75486.
    for (int i = 0; i < 50; ++i) {
        html += "<MENU>";
    }
    std::string body = ConvertBody(html + "<DD>x");
    EXPECT_NE(body.find("<IN:22.75486,0.00000,0.00000>x"), std::string::npos);
}

TEST_F(TextStructureTest, CharacterStylesAndNamedStyles) {
    // Named styles are counted: the third </EM> has no open partner and writes nothing. Bold
    // differs, as a second </B> still writes its code. A named style also stays open across a
    // record break and is not stated again, while bold is.
    ExpectBodies({
        {"<EM><EM>a</EM>b</EM></EM>",
         "<FD:Emphasis><FD:Emphasis>a\r\n</FD:Emphasis>b\r\n</FD:Emphasis>"},
        {"<CITE>c</CITE><CODE>d</CODE>",
         "<FD:Citation>c\r\n</FD:Citation><FD:\"Code Example\">d\r\n</FD:\"Code Example\">"},
        {"<KBD><SAMP><STRONG><TT><VAR>v",
         "<FD:Keyboard><FD:Sample><FD:\"Strong Emphasis\"><FD:Typewriter><FD:Variable>v\r\n"},
        {"</VAR>x", "x\r\n"},
        {"<B>x</B></B>", "<BD+>x\r\n<BD-><BD->"},
        {"<EM>x<P>y</EM>", "<FD:Emphasis>x\r\n<RD>y\r\n</FD:Emphasis>"},
    });
}

// Each row a line, cells parted by tabs, as a reader of the page sees them.
TEST_F(TextStructureTest, TablesWriteRowsAsLinesAndCellsParted) {
    ExpectBodies({
        {"<table><tr><th>Name</th><th>Size</th></tr>\n  <tr>\n    <td>smallint</td>\n"
         "    <td>2 bytes</td>\n  </tr></table>",
         "<BD+>Name\r\n<BD-><TB><BD+>Size\r\n<BD-><CR>smallint\r\n<TB>2 bytes\r\n<RD>"},
        // Cells glued in the source still part.
        {"<table><tr><td>8-bit<td>i8<td>u8<tr><td>16-bit<td>i16<td>u16</table>",
         "8-bit\r\n<TB>i8\r\n<TB>u8\r\n<CR>16-bit\r\n<TB>i16\r\n<TB>u16\r\n<RD>"},
        // A spanning cell owes the columns it covers their tabs.
        {"<table><tr><td colspan=2>a<td>b<tr><td>1<td>2<td>3</table>",
         "a\r\n<TB><TB>b\r\n<CR>1\r\n<TB>2\r\n<TB>3\r\n<RD>"},
        {"<table><tr><td colspan=\"99999\">a<td>b</table>", "a\r\n" +
                                                                std::string(64 * 4, ' ')
                                                                    .replace(0, 64 * 4,
                                                                             [] {
                                                                                 std::string tabs;
                                                                                 for (int i = 0;
                                                                                      i < 64; ++i) {
                                                                                     tabs += "<TB>";
                                                                                 }
                                                                                 return tabs;
                                                                             }()) +
                                                                "b\r\n<RD>"},
        // A cell that spans rows owes the rows below it the tabs of its columns.
        {"<table><tr><td rowspan=2>a<td>b<tr><td>c</table>", "a\r\n<TB>b\r\n<CR><TB>c\r\n<RD>"},
        {"<table><tr><td>a<td rowspan=3>b<td>c<tr><td>1<td>3<tr><td>x<td>z<tr><td>p<td>q</table>",
         "a\r\n<TB>b\r\n<TB>c\r\n<CR>1\r\n<TB><TB>3\r\n<CR>x\r\n<TB><TB>z\r\n<CR>p\r\n<TB>q\r\n"
         "<RD>"},
        {"<table><tr><td colspan=2 rowspan=2>a<td>b<tr><td>c</table>",
         "a\r\n<TB><TB>b\r\n<CR><TB><TB>c\r\n<RD>"},
        // ROWSPAN=0 spans the rest of the row group, and no span goes past its group;
        // a span that is no number is none.
        {"<table><tr><td rowspan=0>a<td>b<tr><td>c<tr><td>d</table>",
         "a\r\n<TB>b\r\n<CR><TB>c\r\n<CR><TB>d\r\n<RD>"},
        {"<table><thead><tr><th rowspan=0>h<th>x</thead><tbody><tr><td>1<td>2</table>",
         "<BD+>h\r\n<BD-><TB><BD+>x\r\n<BD-><CR>1\r\n<TB>2\r\n<RD>"},
        {"<table><tr><td rowspan=x>a<td>b<tr><td>c</table>", "a\r\n<TB>b\r\n<CR>c\r\n<RD>"},
        // The caption is the line before the rows.
        {"<table><caption>Types</caption><tr><td>a</td></tr></table>", "Types\r\n<CR>a\r\n<RD>"},
        // A table ends the paragraph it stands in.
        {"<p>Before<table><tr><td>a</table>after", "<RD>Before\r\n<RD>a\r\n<RD>after\r\n"},
        // A table in a cell is flattened into it.
        {"<table><tr><td>x<table><tr><td>a<td>b<tr><td>c</table>y<td>z</table>",
         "x\r\n a\r\n b\r\n c\r\n y\r\n<TB>z\r\n<RD>"},
        // Blocks, breaks and lists in a cell keep it on its row's line.
        {"<table><tr><td><p>one</p><p>two<br>three</p><td><ul><li>i<li>j</ul></table>",
         "one\r\n two\r\n three\r\n<TB><FT:Symbol,SR,SY>\xB7<FT> i\r\n"
         "<FT:Symbol,SR,SY> \xB7<FT> j\r\n<RD>"},
        // A header cell inside bold text leaves the bold on.
        {"<b><table><tr><th>h</table></b>", "<BD+>h\r\n<RD><BD+><BD->"},
        // Table tags outside a table, and a table never closed.
        {"<td>a</tr>b", "a\r\nb\r\n"},
        {"<table><tr><td>a", "a\r\n"},
    });
}

// Blocks of today's pages begin and end lines; nested ones add no empty
// line, and inline elements stay inline.
TEST_F(TextStructureTest, BlockElementsBeginAndEndLines) {
    ExpectBodies({
        {"<p>Text<div class=note>Note</div>after", "<RD>Text\r\n<RD>Note\r\n<RD>after\r\n"},
        {"<div><div><section><p>x</p></section></div></div><div>y</div>", "<RD>x\r\n<RD>y\r\n<RD>"},
        {"a<details><summary>More</summary>hidden</details>b",
         "a\r\n<RD>More\r\n<RD>hidden\r\n<RD>b\r\n"},
        {"<figure><img alt=''><figcaption>Fig. 1</figcaption></figure>", "Fig. 1\r\n<RD>"},
        {"<nav><a href=#a>Prev</a> <a href=#b>Next</a></nav><main>Body</main>",
         "<JL:Jump,\"00012#a\">Prev\r\n<EL> \r\n<JL:Jump,\"00012#b\">Next\r\n<EL><RD>Body\r\n<RD>"},
        {"a<span>b</span><abbr>c</abbr>", "a\r\nb\r\nc\r\n"},
        // Indentation of the source at the start of a line is no text.
        {"<div>\n    <p>\n      x\n    </p>\n</div>", "<RD>x \r\n<RD>"},
    });
}

TEST_F(TextStructureTest, ListItemsBeginWithTheirFirstParagraph) {
    ExpectBodies({
        {"<ul><li><p>one</p></li><li>\n  <p>two</p>\n</li></ul>",
         "<RD><HR>" + kIndent1 + kBullet + "one\r\n<HR>" + kIndent1 + kBullet + "two\r\n<RD>"},
        // Only a P start tag has begun the next item's line; its end tag has not.
        {"<ul><li><p>one</p>\n<li>two</ul>",
         "<RD><HR>" + kIndent1 + kBullet + "one\r\n<HR>" + kIndent1 + kBullet + "two\r\n<RD>"},
        {"<dl><dt>term<dd><p>meaning</p></dl>",
         "<RD><HR><IN:0.50000,0.00000,0.00000>term\r\n<HR><IN:1.00000,0.00000,0.00000>meaning\r\n"
         "<RD>"},
        // The item's further paragraphs and blocks are indented as its text.
        {"<ul><li><p>a</p><p>b</p><div>c</div></ul>",
         "<RD><HR>" + kIndent1 + kBullet + "a\r\n<HR><IN:0.50000,0.00000,0.00000>b\r\n" +
             "<HR><IN:0.50000,0.00000,0.00000>c\r\n<RD>"},
        {"<dl><dt>t<dd><p>a</p><p>b</p></dl>",
         "<RD><HR><IN:0.50000,0.00000,0.00000>t\r\n<HR><IN:1.00000,0.00000,0.00000>a\r\n"
         "<HR><IN:1.00000,0.00000,0.00000>b\r\n<RD>"},
    });
}

// What follows a block of a list item does not join the block's line, and a
// table is lines of the item, beside its bullet when it comes first.
TEST_F(TextStructureTest, BlocksAndTablesInListItemsAreParagraphsOfTheItem) {
    const std::string kText = "<HR><IN:0.50000,0.00000,0.00000>";
    ExpectBodies({
        {"<ul><li><div>a</div>b<li>c</ul>", "<RD><HR>" + kIndent1 + kBullet + "a\r\n" + kText +
                                                "b\r\n<HR>" + kIndent1 + kBullet + "c\r\n<RD>"},
        {"<ul><li><div>a</div><a href=#t>b</a></ul>",
         "<RD><HR>" + kIndent1 + kBullet + "a\r\n" + kText + "<JL:Jump,\"00012#t\">b\r\n<EL><RD>"},
        // A block that ends the item leaves nothing for the next item or the list's end.
        {"<ol><li><div>a</div></li><li><div>b</div></ol>x",
         "<RD><HR>" + kIndent1 + "1.<TB>a\r\n<HR>" + kIndent1 + "2.<TB>b\r\n<RD>x\r\n"},
        {"<ul><li><table><tr><td>a<td>b<tr><td>c</table></ul>",
         "<RD><HR>" + kIndent1 + kBullet + "a\r\n<TB>b\r\n<CR>c\r\n<RD>"},
        {"<ul><li>x<table><tr><td>a</table>y</ul>",
         "<RD><HR>" + kIndent1 + kBullet + "x\r\n" + kText + "a\r\n" + kText + "y\r\n<RD>"},
        {"<ul><li><table><tr><td>a<td></table>b</ul>",
         "<RD><HR>" + kIndent1 + kBullet + "a\r\n<TB>" + kText + "b\r\n<RD>"},
        {"<ul><li><div>x</div><table><tr><td><td>a</table></ul>",
         "<RD><HR>" + kIndent1 + kBullet + "x\r\n" + kText + "<TB>a\r\n<RD>"},
        // A paragraph, its styles and the next item after the block.
        {"<ul><li><div>a</div><p><em>b</em> c</ul>",
         "<RD><HR>" + kIndent1 + kBullet + "a\r\n" + kText +
             "<FD:Emphasis>b\r\n</FD:Emphasis> c\r\n<RD>"},
        {"<ul><li><div>a</div><p><li>b</ul>",
         "<RD><HR>" + kIndent1 + kBullet + "a\r\n" + kText + kIndent1 + kBullet + "b\r\n<RD>"},
        {"<ul><li><div>a</div><center>b</center></ul>",
         "<RD><HR>" + kIndent1 + kBullet + "a\r\n" + kText + "<JU:CN>b\r\n<RD>"},
    });
}

TEST_F(TextStructureTest, OrderedListsNumberAsTheirAttributesSay) {
    auto numbers = [this](const std::string& html) {
        std::string body = ConvertBody(html);
        std::string found;
        for (size_t at = body.find(kIndent1); at != std::string::npos;
             at = body.find(kIndent1, at + 1)) {
            size_t start = at + kIndent1.size();
            found += body.substr(start, body.find("<TB>", start) - start) + " ";
        }
        return found;
    };
    struct Case {
        const char* html;
        const char* numbers;
    };
    const Case cases[] = {
        {"<ol start=5><li>a<li>b</ol>", "5. 6. "},
        {"<ol><li>a<li value=10>b<li>c</ol>", "1. 10. 11. "},
        {"<ol reversed start=3><li>a<li>b<li>c<li>d</ol>", "3. 2. 1. 0. "},
        // Without START a reversed list counts down from its number of items,
        // its own: not those of a list inside an item.
        {"<ol reversed><li>a<li>b<li>c</ol>", "3. 2. 1. "},
        {"<ol reversed><li>a<ul><li>x<li>y</ul><li>b</ol>", "2. 1. "},
        {"<ol reversed><li value=10>a<li>b</ol>", "10. 9. "},
        {"<ol><li>x</ol><ol reversed><li>a<li>b</ol><ol reversed><li>c</ol>", "1. 2. 1. 1. "},
        // A list never closed ends with the document; one closed by an end tag
        // of another list's type does not end there.
        {"<ol reversed><li>a<li>b", "2. 1. "},
        {"<ol reversed><li>a</ul><li>b</ol>", "2. 1. "},
        {"<ol type=a start=26><li>a<li>b</ol>", "z. aa. "},
        {"<ol type=I start=3999><li>a<li>b</ol>", "MMMCMXCIX. 4000. "},
        {"<ol type=i><li>a<li>b<li>c<li>d</ol>", "i. ii. iii. iv. "},
        {"<ol type=A start=0><li>a<li>b</ol>", "0. A. "},
        {"<ol start=-2 type=x><li>a</ol>", "-2. "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(numbers(c.html), c.numbers) << c.html;
    }
}

TEST_F(TextStructureTest, NestedReversedListsCountTheirOwnItems) {
    const std::string kIndent2 = "<IN:1.00000,0.00000,-0.25000>";
    ExpectBodies({
        {"<ol reversed><li>a<ol reversed><li>x<li>y</ol><li>b</ol>",
         "<RD><HR>" + kIndent1 + "2.<TB>a\r\n<RD><HR>" + kIndent2 + "2.<TB>x\r\n<HR>" + kIndent2 +
             "1.<TB>y\r\n<RD><HR>" + kIndent1 + "1.<TB>b\r\n<RD>"},
    });
}

TEST_F(TextStructureTest, SuperscriptsAndSubscriptsKeepTheirMeaning) {
    ExpectBodies({
        {"-(2<sup>7</sup>) to 2<sup>7</sup> - 1", "-(2\r\n^7\r\n) to 2\r\n^7\r\n - 1\r\n"},
        {"H<sub>2</sub>O", "H\r\n_2\r\nO\r\n"},
        {"word<sup>[1]</sup>", "word\r\n[1]\r\n"},
        {"word<sup><a href=#fn>[2]</a></sup>", "word\r\n<JL:Jump,\"00012#fn\">[2]\r\n<EL>"},
        {"x<sup></sup>y", "x\r\ny\r\n"},
        {"30<sup>&deg;</sup>", "30\r\n^<CH:176>"},
        {"<b>2</b>\n<sup>10</sup>", "<BD+>2\r\n<BD-> ^10\r\n"},
    });
}

// Comments end as the HTML standard ends them; SVG and MathML elements are
// no HTML, so an icon's title starts no record.
TEST_F(TextStructureTest, CommentsAndForeignContent) {
    ExpectBodies({
        {"a<!-->b<!--->c<!-- x --!>d<!-- y -->e", "a\r\nb\r\nc\r\nd\r\ne\r\n"},
        {"<p>Copy<svg viewBox='0 0 1 1'><title>Copy code</title><text>label</text></svg> it",
         "<RD>Copy\r\n it\r\n"},
        {"<svg><svg></svg><title>t</title><![CDATA[ <p> ]]></svg>after", "after\r\n"},
        {"<math><mi>x</mi><mo>=</mo><msup><mn>2</mn></msup><title>t</title></math>",
         "x\r\n=\r\n2\r\nt\r\n"},
        {"<svg/><title>T</title>", "<RD:Title>T\r\n<RD>"},
    });
}

}  // namespace
}  // namespace gtrx
