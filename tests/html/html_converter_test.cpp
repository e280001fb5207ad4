/*
 * Checks how a document's kind is found, from its content type or from its first bytes, and
 * compares the flat file the converter writes, code for code, with what is expected. Kinds are
 * tested by direct calls. Conversions go through a fixture whose options, url and metrics are set
 * before Convert is called, because the output depends on them; lastKind tells afterwards which
 * kind was chosen. ConvertBody serves where the document header is of no interest, and tests that
 * need a file or a run of their own build the DocumentToConvert themselves.
 */
#include "html/html_converter.h"

#include <gtest/gtest.h>

#include "foundation/error.h"
#include "html/code_strings.h"
#include "tests/html/converter_fixture.h"
#include "tests/support/temp_dir.h"

namespace gtrx {
namespace {

using test::ConverterTest;
using test::kDocumentHeader;

// Only HTML and plain text are converted as text: a named type that is
// neither is never sniffed into text.
TEST(ContentKindTest, NamedTypesIgnoreCaseAndParameters) {
    EXPECT_EQ(ContentKindOfType("TEXT/HTML"), ContentKind::Html);
    EXPECT_EQ(ContentKindOfType("text/html; charset=iso-8859-1"), ContentKind::Html);
    EXPECT_EQ(ContentKindOfType("application/xhtml+xml; charset=utf-8"), ContentKind::Html);
    EXPECT_EQ(ContentKindOfType("text/plain"), ContentKind::PlainText);
    EXPECT_EQ(ContentKindOfType("image/jpeg"), ContentKind::Jpeg);
    EXPECT_EQ(ContentKindOfType("video/x-msvideo"), ContentKind::Avi);
    EXPECT_EQ(ContentKindOfType("image/svg+xml"), ContentKind::Image);
    EXPECT_EQ(ContentKindOfType("IMAGE/PNG"), ContentKind::Image);
    // The whole name must match, not its beginning: the extra "x" makes this an unknown type, and
    // a type that is named but unknown is Unconvertible.
    EXPECT_EQ(ContentKindOfType("text/htmlx"), ContentKind::Unconvertible);
    EXPECT_EQ(ContentKindOfType("text/css"), ContentKind::Unconvertible);
    EXPECT_EQ(ContentKindOfType("application/octet-stream"), ContentKind::Unconvertible);
    // No value means that no type was named, which is different from Unconvertible: only then are
    // the bytes sniffed. White space before the ";" does not count as a name.
    EXPECT_EQ(ContentKindOfType(""), std::nullopt);
    EXPECT_EQ(ContentKindOfType(" ; charset=utf-8"), std::nullopt);
}

// A source whose reads fail.
class FailingSource : public DocumentSource {
  public:
    // The error is thrown on the first read, so no bytes are ever delivered to judge by.
    size_t read(char*, size_t) override { throw Error(ErrorKind::FileRead, 5, "doc"); }
    void rewind() override {}
};

TEST(SniffContentKindTest, LooksAtTheFirstBytes) {
    struct Case {
        // A std::string, because some cases hold NUL bytes. Those are built with an explicit
        // length; without it the literal would end at its first NUL.
        std::string bytes;
        ContentKind kind;
    };
    // Pairs of cases mark the limits. Three control bytes among 43 (about 7%) make the data
    // NonText, three among 63 (under 5%) leave it text. A single NUL is enough for NonText, except
    // in UTF-16 with a byte-order mark, where every second byte of plain ASCII is NUL. XML whose
    // root element does not appear in the bytes looked at, here behind a long comment, is
    // Unconvertible.
    const Case cases[] = {
        // HTML is known by how it begins, as browsers know it; a text that
        // only mentions a tag stays text.
        {"<HTML>", ContentKind::Html},
        {"\r\n  <div class=x>text</div>", ContentKind::Html},
        {"<p>one<br>two", ContentKind::Html},
        {"<meta charset=utf-8><title>x</title>", ContentKind::Html},
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<meta><title>x", ContentKind::Html},
        {"<!doctype html><svg>", ContentKind::Html},
        {"<!-- made by hand -->\n<a href=x>y</a>", ContentKind::Html},
        {"<!-- a note -->\nand no element", ContentKind::Html},
        {"hello <title>x</title>", ContentKind::PlainText},
        {"Use <H1> for headings", ContentKind::PlainText},
        {"<https://example.org/> is the home page", ContentKind::PlainText},
        {"< 3 is less", ContentKind::PlainText},
        // Bytes above 127 are text in some character set; binary data holds
        // NUL bytes or many control bytes.
        {"<H1>caf\xE9</H1>", ContentKind::Html},
        {"<H1>caf\xC3\xA9</H1>", ContentKind::Html},
        {std::string(600, 'a') + "\xE9", ContentKind::PlainText},
        {std::string("<title>\0</title>", 16), ContentKind::NonText},
        {std::string(40, 'a') + "\x01\x02\x03", ContentKind::NonText},
        {std::string(60, 'a') + "\x01\x02\x03", ContentKind::PlainText},
        {"page\f2\x1B[1m\x7F\r\n" + std::string(90, 'a'), ContentKind::PlainText},
        {std::string("\xFF\xFE<\0h\0t\0m\0l\0>\0\n\0x\0", 18), ContentKind::Html},
        {std::string("\xFE\xFF\0x\0y\0z", 8), ContentKind::PlainText},
        {"\xEF\xBB\xBF<title>t</title>", ContentKind::Html},
        // The images the converter places are known by their signatures.
        {std::string("GIF89a\x01\0\x01\0", 10), ContentKind::Gif},
        {std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), ContentKind::Jpeg},
        {std::string("II*\0\x08\0\0\0", 8), ContentKind::Tiff},
        {std::string("\x89PNG\r\n\x1A\n\0\0", 10), ContentKind::Image},
        // SVG is XML text, but an image; other XML is no text to convert,
        // XHTML is HTML.
        {"<svg xmlns=\"http://www.w3.org/2000/svg\"><text>x</text></svg>", ContentKind::Image},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- drawn -->\n<!DOCTYPE svg>\n<SVG>",
         ContentKind::Image},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OpenSearchDescription "
         "xmlns=\"http://a9.com/-/spec/opensearch/1.1/\">\n  <ShortName>P</ShortName>",
         ContentKind::Unconvertible},
        {"<?xml version=\"1.0\"?><!-- " + std::string(600, 'c'), ContentKind::Unconvertible},
        {"<rss version=\"2.0\"><channel><title>x</title>", ContentKind::Unconvertible},
        {"<svgfont> <h1>x</h1>", ContentKind::Unconvertible},
        {"<?xml version=\"1.0\"?><html><h1>x</h1></html>", ContentKind::Html},
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n<html xmlns=\"x\">",
         ContentKind::Html},
        {"a text about <svg> elements", ContentKind::PlainText},
        {"%!PS-Adobe", ContentKind::PostScript},
        {"%!x", ContentKind::PlainText},
        {"", ContentKind::PlainText},
        {"plain words\tand tabs\n", ContentKind::PlainText},
    };
    for (const Case& c : cases) {
        MemorySource source(c.bytes);
        EXPECT_EQ(SniffContentKind(source), c.kind) << c.bytes;
    }
    FailingSource failing;
    // The read error does not reach the caller: it is turned into a kind of its own, so that an
    // unreadable document is not taken for an empty one, which is PlainText.
    EXPECT_EQ(SniffContentKind(failing), ContentKind::Unreadable);
}

// The empty second argument is the content type. Sniffing decides between converting and writing
// nothing, and lastKind shows that the second document was refused for its bytes, not for lack of
// text.
TEST_F(ConverterTest, DocumentsWithoutATypeAreSniffed) {
    EXPECT_EQ(Convert("<title>x</title>", ""), "<RD:Title>" + kDocumentHeader + "x\r\n<RD>");
    EXPECT_EQ(lastKind, ContentKind::Html);
    EXPECT_EQ(Convert("\x01\x02", ""), "");
    EXPECT_EQ(lastKind, ContentKind::NonText);
}

// The body would be sniffed as HTML, so an empty result shows that the named type wins over the
// content.
TEST_F(ConverterTest, KindsThatAreNotConvertedWriteNothing) {
    for (const char* type : {"audio/x-wav", "text/richtext", "image/pcx", "video/mpeg",
                             "image/svg+xml", "application/x-unknown", "text/css"}) {
        EXPECT_EQ(Convert("<H1>x</H1>", type), "") << type;
    }
    EXPECT_EQ(Convert("%!PS-Adobe\n", "application/postscript"), "");
    EXPECT_EQ(lastKind, ContentKind::PostScript);
}

// The header is held back until there is text to write. Tags and the line ends between them are
// not text, so such a document leaves the flat file empty.
TEST_F(ConverterTest, DocumentWithoutTextWritesNoHeader) {
    EXPECT_EQ(Convert("<HTML>\n<BODY>\n</BODY>\n</HTML>\n"), "");
    EXPECT_EQ(Convert(""), "");
}

// A character written for a reference is text: the document it begins is
// written with its header, whatever the reference stands for; one that
// writes nothing leaves the document without text.
TEST_F(ConverterTest, DocumentWhoseOnlyTextIsReferencesWritesItsHeader) {
    struct Case {
        const char* html;
        std::string written;
    };
    // References come out in three ways: as a character code with the decimal number (hexadecimal
    // 1F600 is 128512), as plain characters with "<" doubled, or as several letters, as for the fj
    // ligature. The header must come before whichever is first, even before the "^" that SUP
    // writes. Number 0 writes nothing and so brings no header.
    const Case cases[] = {
        {"<P>&eacute;</P>", "<RD>" + kDocumentHeader + "<CH:233>"},
        {"&#x1F600;", kDocumentHeader + "<CH:128512>"},
        {"&lt;&amp;", kDocumentHeader + "<<&"},
        {"&fjlig;", kDocumentHeader + "fj"},
        {"<SUP>&#50;</SUP>", kDocumentHeader + "^<CH:50>"},
        {"&#0;", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Convert(c.html), c.written) << c.html;
    }
}

TEST_F(ConverterTest, HeaderNamesTheUrlAndTheDocumentsNumber) {
    EXPECT_EQ(Convert("x"), kDocumentHeader + "x\r\n");
}

// The note is sized for the whole command, not just for the URL shown: the command has 33
// characters, which at 100 twips each make 3300 twips, and 3300 / 1440 is 2.29167 inches.
TEST_F(ConverterTest, HeaderWithBrowserLinksTheUrl) {
    options.browser = "C:\\WEB\\VIEW.EXE";
    EXPECT_EQ(Convert("x"),
              "<NT:2.29167,0.69444><PL:Program,\"C:\\WEB\\VIEW.EXE http://h/d/a.html\">"
              "http://h/d/a.html<EL><CR>URL ID: 00012#</NT><JD:\"00012#\">x\r\n");
}

// A space in the URL would end the argument and turn "--kiosk" into an option of the browser, so
// spaces are written as %20 in the command. The text shown in the note keeps the URL as it was
// given.
TEST_F(ConverterTest, HeaderLinkHandsTheUrlOverAsOneArgument) {
    options.browser = "/usr/bin/firefox";
    url = "http://h/a b --kiosk";
    std::string out = Convert("x");
    EXPECT_NE(out.find("<PL:Program,\"/usr/bin/firefox http://h/a%20b%20--kiosk\">"
                       "http://h/a b --kiosk<EL>"),
              std::string::npos)
        << out;
}

// The URL has 209 characters, far wider than the limit of 8 inches at the fixture's character
// width. The height 1441 is one twip over an inch; a negative height is also written as the full
// inch, not as a small or negative size.
TEST_F(ConverterTest, HeaderSizeIsClamped) {
    url = "http://h/" + std::string(200, 'x');
    metrics.height = 1441;
    EXPECT_TRUE(Convert("x").starts_with("<NT:8.00000,1.00000>"));
    metrics.height = -1;
    EXPECT_TRUE(Convert("x").starts_with("<NT:8.00000,1.00000>"));
}

// The size is that of the 13 characters of the URL, 1300 twips or 0.90278 inches, not of the
// longer codes that stand for "<" and the accented letter.
TEST_F(ConverterTest, HeaderWritesTheUrlAsDocumentText) {
    url = "http://h/a<b\xE9";
    EXPECT_EQ(Convert("x"),
              "<NT:0.90278,0.69444>http://h/a<<b<CH:233><CR>URL ID: 00012#</NT>"
              "<JD:\"00012#\">x\r\n");
}

// The document is preformatted, where a tab would become a TB code and a form feed a new record.
// The note must not follow those rules, so the tab, form feed and line feed of the URL come out as
// character codes 9, 12 and 10.
TEST_F(ConverterTest, ControlBytesOfTheUrlAreCharacterCodesInTheNote) {
    url = "http://h/a\tb\fc\nd";
    std::string out = Convert("<PRE>x");
    EXPECT_NE(out.find(">http://h/a<CH:9>b<CH:12>c<CH:10>d<CR>URL ID: 00012#</NT>"),
              std::string::npos)
        << out;
}

// With no text metrics set, sizes come from built-in character widths. The width 533 / 1440 gives
// 0.37014 inches; the height 0.74028 is 1066 twips, the 266 of the line and 800 more.
TEST_F(ConverterTest, FixedTimesTableMeasuresWithoutADisplay) {
    platform::SetTextMetrics(nullptr);
    url = "Hello";  // 2222/1000 em of 240 twips: 533 twips wide, 266 high
    EXPECT_TRUE(Convert("x").starts_with("<NT:0.37014,0.74028>")) << Convert("x");
}

// The record break after "x" belongs to the text token that the reference ends; the reference
// itself adds none. The same control bytes mean different things by context: in PRE a tab is a TB
// code and a form feed starts a record, while other control bytes are written as character codes.
TEST_F(ConverterTest, DocumentTextBecomesCodes) {
    EXPECT_EQ(ConvertBody("x&lt;y \xE9\x7F\x01"), "x\r\n<<y <CH:233><CH:127><CH:1>\r\n");
    EXPECT_EQ(ConvertBody("<PRE>a\tb\fc</PRE>"),
              "<CR><RD><LW:22.00000><FT:Courier New,SR><PT:10>"
              "a<TB>b<RD>c\r\n<CR><RD>");
}

// The file name serves as the title, since plain text has none. Whether a line end stays a mere
// CR, gets a space or starts a new record depends on what the next line looks like: a blank line,
// an indent or a run of spaces starts a record.
TEST_F(ConverterTest, PlainTextParagraphs) {
    const std::string start = "<RD:Title>" + kDocumentHeader + "a.txt<RD>";
    struct Case {
        std::string text;
        std::string body;
    };
    const Case cases[] = {
        {"a\nb", "a<CR> b"},          {"a\nb\nc", "a<CR>b<CR> c"},
        {"a\n\nb", "a<CR><CR><RD>b"}, {"a\n\n\nb", "a<CR><CR><CR><RD>b"},
        {"a\n\tb", "a<CR><RD><TB>b"}, {"a\nx   y", "a<CR><RD>x   y"},
        {"a\r\nb c", "a<CR>b c"},     {"a\n", "a<CR> "},
        {"x<y\xE9", "x<<y<CH:233>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Convert(c.text, "text/plain"), start + c.body) << c.text;
    }
}

TEST_F(ConverterTest, PlainTextLinesJoinAcrossReadBlocks) {
    // The next line's look-ahead at the end of a 4096-byte block sees nothing.
    std::string text = std::string(4094, 'a') + "\nb\n" + "c";
    // The first block is 4094 letters, the line end and "b", 4096 bytes in all. The look-ahead
    // therefore finds "b" with nothing behind it, as at the end of a text, and writes a space
    // before it. Within one block, "a\nb\nc" has no space there.
    std::string out = Convert(text, "text/plain");
    EXPECT_TRUE(out.ends_with(std::string(4094, 'a') + "<CR> b<CR> c"))
        << out.substr(out.size() - 40);
}

class CancellingRun : public LocalConversionRun {
  public:
    // False on the first call and true from the second on, so the converter gets past one token
    // before it is told to stop.
    bool pumpStatusMessages() override { return ++pumps >= 2; }
    int pumps = 0;
};

// The first token is "one" and the second the B tag, during which the cancel arrives. That tag is
// still finished, so its BD+ code is written, and "two" is not. Cancelling is no failure:
// convert() still returns true.
TEST_F(ConverterTest, CancelEndsTheDocumentAfterTheCurrentToken) {
    CancellingRun cancelling;
    DocumentToConvert document = Document("one<B>two</B>three");
    test::StringSink flat;
    HtmlConverter converter(document, options, cancelling, &definitions, &flat);
    EXPECT_TRUE(converter.convert());
    EXPECT_EQ(flat.bytes(), kDocumentHeader + "one\r\n<BD+>");
}

TEST_F(ConverterTest, MissingInputRaisesFileOpen) {
    test::TempDir dir;
    DocumentToConvert document = Document("x");
    document.path = dir.file("missing");
    test::StringSink flat;
    try {
        // The file is opened by the constructor, so the error comes before convert() could be
        // called; reaching the next line means that nothing was thrown.
        HtmlConverter converter(document, options, run, &definitions, &flat);
        ADD_FAILURE() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.kind(), ErrorKind::FileOpen);
    }
}

// A reversed list without START is counted by reading the document again:
// its file, in its character set.
TEST_F(ConverterTest, AReversedListIsCountedInTheDocumentsFileAndCharacterSet) {
    test::TempDir dir;
    std::string html = "x<ol reversed><li>a<li>b</ol>";
    std::string utf16 = "\xFF\xFE";
    // Writes UTF-16 little-endian: each ASCII character is followed by a zero byte, after the
    // byte-order mark FF FE.
    for (char c : html) {
        utf16 += c;
        utf16 += '\0';
    }
    test::WriteFile(dir.file("list.html"), utf16);
    DocumentToConvert document = Document("");
    // The document has no bytes in memory, so both readings must go to the file. A second reading
    // that ignored the character set would see zero bytes between the letters and find no LI tags;
    // the two items found make the numbers run 2, 1.
    document.path = dir.file("list.html");
    const std::string indent = "<IN:0.50000,0.00000,-0.25000>";
    EXPECT_EQ(Convert(document, run), kDocumentHeader + "x\r\n<RD><HR>" + indent +
                                          "2.<TB>a\r\n<HR>" + indent + "1.<TB>b\r\n<RD>");
}

// An image that is not placed stands as its alternative text, set apart in
// brackets; one without is nothing, unless it is all that a link shows.
TEST_F(ConverterTest, ImageStandsAsItsAlternativeText) {
    struct Case {
        const char* html;
        const char* body;
    };
    // Brackets already in the alternative text are not doubled. The file name used as a last
    // resort loses its folder and its query, so "icons/up.png?v=2" gives "up.png"; "/" leaves no
    // name, and the link stays empty. Titles and file names are used only if the link closes
    // without having shown anything, which is why text before or after the image makes them
    // unnecessary.
    const Case cases[] = {
        {"x<IMG SRC=\"a.gif\" ALT=\"Logo\"></IMG>", "x\r\n[Logo]\r\n"},
        {"x<IMG SRC=\"a.gif\">", "x\r\n"},
        {"x<IMG SRC=\"a.gif\" ALT=\"\">", "x\r\n"},
        {"<IMG SRC=\"note.png\" ALT=\"[Note]\">Note", "[Note]\r\nNote\r\n"},
        {"x<IMG ALT=\"caf\xE9 \x01\">", "x\r\n[caf<CH:233> <CH:1>]\r\n"},
        // Icon-only links: the alternative text, else the title, else the file name.
        {"<A HREF=#a><IMG SRC=home.png ALT=Home></A>", "<JL:Jump,\"00012#a\">[Home]\r\n<EL>"},
        {"<A HREF=#a><IMG SRC=home.png TITLE=\"Go home\"></A>",
         "<JL:Jump,\"00012#a\">[Go home]<EL>"},
        {"<A HREF=#a><IMG SRC=\"icons/up.png?v=2\" ALT=\"\"></A>",
         "<JL:Jump,\"00012#a\">[up.png]<EL>"},
        {"<A HREF=#a><IMG SRC=\"/\"></A>", "<JL:Jump,\"00012#a\"><EL>"},
        // A link that shows text needs no label.
        {"<A HREF=#a><IMG SRC=i.png TITLE=t>Next</A>", "<JL:Jump,\"00012#a\">Next\r\n<EL>"},
        {"<A HREF=#a>Next<IMG SRC=i.png></A>", "<JL:Jump,\"00012#a\">Next\r\n<EL>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConvertBody(c.html), c.body) << c.html;
    }
    // The document's note comes before the alternative text, its first text.
    EXPECT_EQ(Convert("<IMG ALT=\"Logo\">x"), kDocumentHeader + "[Logo]\r\nx\r\n");
}

// The number is padded with zeros to five digits, and 65535, the largest 16-bit number, just fills
// them. The "#" is written even without a fragment, so that the name of the document itself has
// the same form.
TEST(JumpNameTest, FiveDigitsAndTheFragment) {
    EXPECT_EQ(JumpName(12, ""), "00012#");
    EXPECT_EQ(JumpName(34, "part2"), "00034#part2");
    EXPECT_EQ(JumpName(65535, "x"), "65535#x");
}

}  // namespace
}  // namespace gtrx
