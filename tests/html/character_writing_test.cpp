// Documents read in their character set and written in Windows-1252, with
// codes of their Unicode numbers for the characters it lacks.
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

// Every character is kept: as its Windows-1252 code, else as its Unicode
// number; with the ASCII fallback, as a readable stand-in instead.
TEST_F(CharacterWritingTest, CharactersBecomeWindows1252OrUnicodeCodes) {
    struct Case {
        const char* utf8;
        const char* written;
        const char* fallback;  // with asciiFallback
    };
    const Case cases[] = {
        {"\xC3\xA9", "<CH:233>", "<CH:233>"},                                  // é
        {"\xC2\xA0", "<CH:160>", "<CH:160>"},                                  // no-break space
        {"\xE2\x80\x94", "<CH:151>", "<CH:151>"},                              // em dash
        {"\xE2\x80\x9C\xE2\x80\x9D", "<CH:147><CH:148>", "<CH:147><CH:148>"},  // curly quotes
        {"\xE2\x82\xAC", "<CH:128>", "<CH:128>"},                              // euro
        {"\xC5\x93", "<CH:156>", "<CH:156>"},                                  // oe
        {"\xC2\x81", "<CH:129>", "<CH:129>"},  // a byte Windows-1252 leaves undefined
        {"\xC2\x85", "?", "?"},                // a C1 control, whose number is a 1252 code
        {"\xE2\x86\x92", "<CH:8594>", "->"},   // right arrow
        {"\xE2\x89\xA4", "<CH:8804>", "<<="},  // less-than or equal, "<" doubled
        {"\xC4\x81", "<CH:257>", "a"},         // a with macron
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         "<CH:321><CH:243>d<CH:378>", "L<CH:243>dz"},                         // Łódź
        {"\xEF\xAC\x81", "<CH:64257>", "fi"},                                 // ligature
        {"\xD0\x96\xD0\xB8\xD0\xB2", "<CH:1046><CH:1080><CH:1074>", "Zhiv"},  // Cyrillic
        {"(\"\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF\")",
         "(\"<CH:12371><CH:12435><CH:12395><CH:12385><CH:12399>\")", "(\"?????\")"},  // Japanese
        {"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", "<CH:1587><CH:1604><CH:1575><CH:1605>", "????"},
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "<CH:1513><CH:1500><CH:1493><CH:1501>", "????"},
        {"\xE0\xA4\xA8\xE0\xA4\xAE", "<CH:2344><CH:2350>", "??"},  // Devanagari
        {"\xF0\x9F\x98\x80", "<CH:128512>", "?"},                  // an emoji
        {"\xEF\xBF\xBD", "<CH:65533>", "?"},                       // the replacement character
        {"a\xE2\x80\x8B"
         "b",
         "a<CH:8203>b", "ab"},  // zero-width space
        // Combining marks compose where Unicode composes them, else stay.
        {"e\xCC\x81", "<CH:233>", "<CH:233>"},
        {"Cafe\xCC\x81 ", "Caf<CH:233> ", "Caf<CH:233> "},
        {"\xC3\xAA\xCC\x81", "<CH:7871>", "e"},   // ê and acute: ế
        {"e\xCC\x82\xCC\x81", "<CH:7871>", "e"},  // e, circumflex and acute: ế
        {"x\xCC\x81y", "x<CH:769>y", "xy"},       // no x with acute
        {"\xE1\xBA\xBF", "<CH:7871>", "e"},       // ế written whole
    };
    for (const Case& c : cases) {
        options.asciiFallback = false;
        EXPECT_EQ(Written(c.utf8), c.written) << c.utf8;
        options.asciiFallback = true;
        EXPECT_EQ(Written(c.utf8), c.fallback) << c.utf8 << " with the ASCII fallback";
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
         "<CH:322><CH:243>d<CH:378>"},
        {"http-equiv", "",
         "<html><meta http-equiv=content-type content='text/html;charset=koi8-r'>"
         "<P>\xF0\xD2\xC9\xD7\xC5\xD4",
         "<CH:1055><CH:1088><CH:1080><CH:1074><CH:1077><CH:1090>"},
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
    EXPECT_TRUE(Convert("caf\xC3\xA9 \xE2\x86\x92 x", "text/plain")
                    .ends_with("<RD>caf<CH:233> <CH:8594> x"));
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
