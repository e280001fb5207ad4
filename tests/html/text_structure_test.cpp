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
            EXPECT_EQ(ConvertBody(c.html), c.body) << c.html;
        }
    }
};

const std::string kIndent1 = "<IN:0.50000,0.00000,-0.25000>";
const std::string kBullet = "<FT:Symbol,SR,SY>\xB7<FT><TB>";
const std::string kCourier = "<FT:Courier New,SR><PT:10>";

TEST_F(TextStructureTest, TextRunsEndLinesAndCollapseWhiteSpace) {
    ExpectBodies({
        {"one  two\t\r\nthree", "one two three\r\n"},
        {"x<B>y", "x\r\n<BD+>y\r\n"},
        {"x<!-- c -->\n<B>", "x\r\n \r\n<BD+>"},
    });
    // Line ends alone count only after text.
    EXPECT_EQ(Convert("<B><!-- c -->\n</B>"), "<BD+><BD->");
}

TEST_F(TextStructureTest, RecordBreaksRestateTheStylesInForce) {
    ExpectBodies({
        {"<B>x<H1>y</H1></B>", "<BD+>x\r\n<RD:\"Heading 1\"><BD+>y\r\n<RD><BD+><BD->"},
        {"<I>x<H2>y", "<IT+>x\r\n<RD:\"Heading 2\"><IT+>y\r\n"},
        {"<U>x<H3>y", "<UN+>x\r\n<RD:\"Heading 3\"><UN+>y\r\n"},
        {"<I><U><B>x<P>y</I>z<P>",
         "<IT+><UN+><BD+>x\r\n<RD><BD+><UN+><IT+>y\r\n<IT->z\r\n<RD><BD+><UN+>"},
    });
}

TEST_F(TextStructureTest, BlockElements) {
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
    ExpectBodies({
        {"<CENTER>x<CENTER>y", "<JU:CN>x\r\n<RD><JU:CN><JU:CN>y\r\n"},
        {"<UL><CENTER>x<CENTER>y", "<RD><JU:CN>x\r\n<HR><JU:CN>y\r\n"},
        {"<CENTER>x</CENTER></CENTER><P>y", "<JU:CN>x\r\n<RD>y\r\n"},
    });
}

TEST_F(TextStructureTest, PreformattedText) {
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

TEST_F(TextStructureTest, ListsIndentNumberAndBullet) {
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
    for (int i = 0; i < 50; ++i) {
        html += "<MENU>";
    }
    std::string body = ConvertBody(html + "<DD>x");
    EXPECT_NE(body.find("<IN:22.75486,0.00000,0.00000>x"), std::string::npos);
}

TEST_F(TextStructureTest, CharacterStylesAndNamedStyles) {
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

}  // namespace
}  // namespace gtrx
