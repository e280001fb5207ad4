// Documents read in their character set and written in Windows-1252.
#include <gtest/gtest.h>

#include "tests/html/converter_fixture.h"

namespace gtrx {
namespace {

class CharacterWritingTest : public test::ConverterTest {
  protected:
    // The flat text of one HTML paragraph of bytes.
    std::string Written(const std::string& bytes, const std::string& type = "text/html") {
        std::string out = Convert("<P>" + bytes, type);
        size_t start = out.find("<JD:\"00012#\">");
        if (start == std::string::npos || !out.ends_with("\r\n")) {
            ADD_FAILURE() << out;
            return out;
        }
        start += 13;
        return out.substr(start, out.size() - 2 - start);
    }
};

TEST_F(CharacterWritingTest, CharactersBecomeWindows1252CodesOrReadableStandIns) {
    struct Case {
        const char* utf8;
        const char* written;
    };
    const Case cases[] = {
        {"\xC3\xA9", "<CH:233>"},                          // é
        {"\xC2\xA0", "<CH:160>"},                          // no-break space
        {"\xE2\x80\x94", "<CH:151>"},                      // em dash
        {"\xE2\x80\x9C\xE2\x80\x9D", "<CH:147><CH:148>"},  // curly quotes
        {"\xE2\x82\xAC", "<CH:128>"},                      // euro
        {"\xC5\x93", "<CH:156>"},                          // oe
        {"\xC2\x81", "<CH:129>"},                          // a byte Windows-1252 leaves undefined
        {"\xE2\x86\x92", "->"},                            // right arrow
        {"\xE2\x87\x92", "=>"},
        {"\xE2\x89\xA4", "<<="},  // less-than or equal, "<" doubled
        {"\xE2\x89\xA0", "!="},
        {"\xE2\x88\x92", "-"},  // minus sign
        {"\xE2\x80\x91", "-"},  // non-breaking hyphen
        {"\xC4\x81", "a"},      // a with macron
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         "L<CH:243>dz"},                       // Łódź
        {"\xE1\xBA\xBF", "e"},                 // e with circumflex and acute
        {"\xEF\xAC\x81", "fi"},                // ligature
        {"\xCF\x80", "p"},                     // Greek pi
        {"\xCE\xBC", "<CH:181>"},              // Greek mu as the micro sign
        {"\xD0\x96\xD0\xB8\xD0\xB2", "Zhiv"},  // Cyrillic
        {"e\xCC\x81", "e"},                    // a combining accent is dropped
        {"a\xE2\x80\x8B"
         "b",
         "ab"},                     // zero-width space
        {"\xE4\xB8\xAD", "?"},      // a CJK character
        {"\xF0\x9F\x98\x80", "?"},  // an emoji
        {"\xEF\xBF\xBD", "?"},      // the replacement character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Written(c.utf8), c.written) << c.utf8;
    }
}

// Each source of the character set, in the order that decides: the
// byte-order mark, the content type, the document's declaration, UTF-8 when
// the bytes are valid UTF-8, else Latin-1 (read as Windows-1252).
TEST_F(CharacterWritingTest, CharsetComesFromMarkTypeDeclarationOrTheBytes) {
    struct Case {
        const char* why;
        std::string type;
        std::string bytes;
        std::string written;
    };
    const Case cases[] = {
        {"valid UTF-8", "text/html", "<P>caf\xC3\xA9", "caf<CH:233>"},
        {"Latin-1", "text/html", "<P>caf\xE9 \x96", "caf<CH:233> <CH:150>"},
        {"Latin-1 when one byte is no UTF-8", "text/html", "<P>\xC3\xA9 \xE9",
         "<CH:195><CH:169> <CH:233>"},
        {"content type", "text/html; charset=iso-8859-1", "<P>\xC3\xA9", "<CH:195><CH:169>"},
        {"content type over declaration", "text/html; charset=ISO-8859-1",
         "<meta charset=utf-8><P>\xC3\xA9", "<CH:195><CH:169>"},
        {"declaration", "text/html",
         "<meta charset=iso-8859-2><P>\xB3\xF3"
         "d\xBC",
         "l<CH:243>dz"},
        {"http-equiv", "",
         "<html><meta http-equiv=content-type content='text/html;charset=koi8-r'>"
         "<P>\xF0\xD2\xC9\xD7\xC5\xD4",
         "Privet"},
        {"mark over content type", "text/html; charset=iso-8859-1", "\xEF\xBB\xBF<P>caf\xC3\xA9",
         "caf<CH:233>"},
        {"UTF-16 little-endian", "text/html",
         std::string("\xFF\xFE<\0P\0>\0c\0a\0f\0\xE9\0\x14\x20", 18), "caf<CH:233><CH:151>"},
        {"UTF-16 big-endian", "", std::string("\xFE\xFF\0<\0P\0>\0<\0h\0t\0m\0l\0>\0\xE9", 22),
         "<CH:233>"},
    };
    for (const Case& c : cases) {
        std::string out = Convert(c.bytes, c.type);
        EXPECT_TRUE(out.ends_with(c.written + "\r\n")) << c.why << ": " << out;
    }
}

TEST_F(CharacterWritingTest, PlainTextIsDecodedToo) {
    EXPECT_TRUE(
        Convert("caf\xC3\xA9 \xE2\x86\x92 x", "text/plain").ends_with("<RD>caf<CH:233> -> x"));
    EXPECT_TRUE(Convert("caf\xE9", "text/plain; charset=iso-8859-1").ends_with("<RD>caf<CH:233>"));
    // A line that starts with a character of two bytes is still judged by its
    // second to fourth characters.
    EXPECT_TRUE(Convert("a\n\xC3\xA9   b", "text/plain").ends_with("a<CR><RD><CH:233>   b"));
}

// A document larger than the reader's blocks, with characters of several
// bytes at every position across them, writes no byte of them as a code.
TEST_F(CharacterWritingTest, CharactersAcrossReadBlocksStayWhole) {
    std::string text;
    while (text.size() < 200000) {
        text += "\xC3\xA9\xE2\x80\x94x";
    }
    std::string out = ConvertBody("<PRE>" + text);
    EXPECT_EQ(out.find("<CH:195>"), std::string::npos);
    EXPECT_EQ(out.find("<CH:226>"), std::string::npos);
    EXPECT_EQ(out.find("?"), std::string::npos);
}

}  // namespace
}  // namespace gtrx
