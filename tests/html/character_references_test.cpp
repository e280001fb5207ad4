#include <gtest/gtest.h>

#include "html/character_reference.h"
#include "tests/html/converter_fixture.h"

namespace gtrx {
namespace {

using CharacterReferenceTest = test::ConverterTest;

TEST_F(CharacterReferenceTest, ReferencesBecomeBytesOrCharacterCodes) {
    struct Case {
        const char* reference;
        std::string written;
    };
    const Case cases[] = {
        {"&lt;", "<<"},
        {"&gt;", ">"},
        {"&amp;", "&"},
        {"&quot;", "\""},
        {"&copy;", "\xA9"},
        {"&reg;", "\xAE"},
        // Names are case-sensitive; an "&" that begins none is text.
        {"&LT;", "<<"},
        {"&Amp;", "&Amp\r\n;\r\n"},
        {"&eacute;", "<CH:233>"},
        {"&Eacute;", "<CH:201>"},
        {"&aacute;", "<CH:225>"},
        {"&AElig;", "<CH:198>"},
        {"&szlig;", "<CH:223>"},
        {"&yuml;", "<CH:255>"},
        {"&THORN;", "<CH:222>"},
        {"&#233;", "<CH:233>"},
        {"&#65;", "<CH:65>"},
        {"&#0065;", "<CH:65>"},
        {"&#lt;", "<<"},
        {"&#0;", ""},
        {"&#x41;", "<CH:65>"},
        {"&#X41;", "<CH:65>"},
        {"&#x;", "&#x\r\n;\r\n"},
        {"&eacute", "<CH:233>"},
        {"&", "&\r\n"},
        // The numbers 128 to 159 mean the Windows-1252 characters of those bytes.
        {"&#150;", "<CH:150>"},
        {"&#129;", "<CH:129>"},
        // Characters beyond Latin-1 in Windows-1252, or their Unicode numbers.
        {"&#8212;", "<CH:151>"},
        {"&#x20AC;", "<CH:128>"},
        {"&#256;", "<CH:256>"},
        {"&#x2264;", "<CH:8804>"},
        {"&#1000;", "<CH:1000>"},
        {"&#128512;", "<CH:128512>"},
        {"&#xD800;", "<CH:65533>"},
        {"&#99999999999999999999;", "<CH:65533>"},
        // The names of HTML 4 and HTML5.
        {"&nbsp;", "<CH:160>"},
        {"&mdash;", "<CH:151>"},
        {"&ldquo;", "<CH:147>"},
        {"&rdquo;", "<CH:148>"},
        {"&euro;", "<CH:128>"},
        {"&hellip;", "<CH:133>"},
        {"&rarr;", "<CH:8594>"},
        {"&le;", "<CH:8804>"},
        {"&alpha;", "<CH:945>"},
        {"&apos;", "'"},
        {"&lbrace;", "{"},
        {"&Tab;", "<CH:9>"},
        {"&zwnj;", "<CH:8204>"},
        {"&fjlig;", "fj"},
        {"&nlt;", "<CH:8814>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConvertBody(std::string("x") + c.reference), "x\r\n" + c.written) << c.reference;
    }
}

// Names that old pages write without their ";" are read in text, but not
// in an attribute where a letter, a digit or "=" follows them.
TEST_F(CharacterReferenceTest, ReferencesWithoutSemicolon) {
    EXPECT_EQ(ConvertBody("x&eacute<B>y"), "x\r\n<CH:233><BD+>y\r\n");
    EXPECT_EQ(ConvertBody("AT&T</p><p>rocks; yes"), "AT\r\n&T\r\n<RD>rocks\r\n; yes\r\n");
    EXPECT_EQ(ConvertBody("&copy2024 &amp &ampx"), "<CH:169>2024 \r\n& \r\n&x\r\n");
    // The character written counts as text of its line: the space after it stays.
    EXPECT_EQ(ConvertBody("<div>&copy; <a href=#c>Copyright</a></div>"),
              "\xA9 \r\n<JL:Jump,\"00012#c\">Copyright\r\n<EL><RD>");
    EXPECT_EQ(ConvertBody("say \"a &lt b &notin; c &notit\""),
              "say \"a << b <CH:8713> c <CH:172>it\"\r\n");
    EXPECT_EQ(
        DecodeCharacterReferences("?a=1&copy=2&lang=en&amp;b&lt", ReferenceContext::Attribute),
        "?a=1&copy=2&lang=en&b<");
}

// A combining accent written as a reference composes with its letter as the
// same accent written as a character does; one that composes with nothing
// stays a reference of its own.
TEST_F(CharacterReferenceTest, AnAccentReferenceComposesWithItsLetter) {
    struct Case {
        const char* html;
        const char* written;
    };
    const Case cases[] = {
        {"e&#x301;", "<CH:233>\r\n"},
        {"Cafe&#769; au lait", "Caf<CH:233> au lait\r\n"},  // the text goes on
        {"e&#x302;&#x301;", "<CH:7871>\r\n"},               // e, circumflex and acute: ế
        {"\xC3\xAA&#x301;", "<CH:7871>\r\n"},               // ê and acute
        {"e\xCC\x82&#x301;", "<CH:7871>\r\n"},              // e, circumflex as a character, acute
        {"a&DownBreve;", "<CH:515>\r\n"},                   // a name
        {"x&#x301;y", "x\r\n<CH:769>y\r\n"},                // no x with acute
        {"x &eacute;&#x301;", "x \r\n<CH:233><CH:769>"},    // no e-acute with acute
        {"e &#x301;", "e \r\n<CH:769>"},                    // nothing to compose with
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConvertBody(c.html), c.written) << c.html;
    }
}

}  // namespace
}  // namespace gtrx
