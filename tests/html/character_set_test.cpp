// Finding a document's character set and decoding it into UTF-8.
#include "html/character_set.h"

#include <gtest/gtest.h>

#include "html/charset_decoder.h"

namespace gtrx {

// Kept outside the unnamed namespace so that gtest finds it by argument-dependent lookup when an
// expectation on a Charset fails. The encoding is printed as its number.
void PrintTo(const Charset& charset, std::ostream* out) {
    *out << static_cast<int>(charset.encoding) << " " << charset.name;
}

namespace {

const Charset kUtf8{Encoding::Utf8, ""};
// The labels iso-8859-1, latin1 and us-ascii are all expected to give this same value, not
// character sets of their own.
const Charset kWindows1252{Encoding::Windows1252, ""};

TEST(CharsetOfLabelTest, KnowsLabelsAsDocumentsWriteThem) {
    struct Case {
        const char* label;
        std::optional<Charset> charset;
    };
    // Case and surrounding spaces do not matter in a label. A bare "utf-16" means little-endian,
    // and a set kept under Encoding::Other has its name in capitals, so "koi8-r" gives "KOI8-R".
    const Case cases[] = {
        {"utf-8", kUtf8},
        {" UTF8 ", kUtf8},
        {"ISO-8859-1", kWindows1252},
        {"latin1", kWindows1252},
        {"us-ascii", kWindows1252},
        {"Windows-1252", kWindows1252},
        {"utf-16", Charset{Encoding::Utf16LittleEndian, ""}},
        {"UTF-16BE", Charset{Encoding::Utf16BigEndian, ""}},
        {"iso-8859-2", Charset{Encoding::Other, "ISO-8859-2"}},
        {"Shift_JIS", Charset{Encoding::Other, "SHIFT_JIS"}},
        {"koi8-r", Charset{Encoding::Other, "KOI8-R"}},
        {"no-such-set", std::nullopt},
        // A label asks iconv for a character set and nothing more.
        {"ASCII//TRANSLIT", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CharsetOfLabel(c.label), c.charset) << c.label;
    }
}

TEST(CharsetOfContentTypeTest, ReadsTheCharsetParameter) {
    struct Case {
        const char* type;
        std::optional<Charset> charset;
    };
    // The parameter may follow others, have spaces around its "=" and stand in either kind of
    // quotes, but its name must match whole: "xcharset" does not count.
    const Case cases[] = {
        {"text/html; charset=UTF-8", kUtf8},
        {"text/html;charset=\"iso-8859-1\"", kWindows1252},
        {"text/html; format=flowed; Charset = 'koi8-r'", Charset{Encoding::Other, "KOI8-R"}},
        {"text/html; charset=utf-8; q=1", kUtf8},
        {"text/html", std::nullopt},
        {"text/html; charset=bogus", std::nullopt},
        {"text/html; xcharset=utf-8", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CharsetOfContentType(c.type), c.charset) << c.type;
    }
}

TEST(DeclaredCharsetTest, ReadsMetaDeclarationsOutsideComments) {
    struct Case {
        const char* head;
        std::optional<Charset> charset;
    };
    // A ">" in the title's text does not upset the search, an unknown label is passed over for the
    // next declaration, and a comment that is never closed hides everything after it.
    const Case cases[] = {
        {"<!DOCTYPE html><html><head><meta charset=\"utf-8\" />", kUtf8},
        {"<META CHARSET=iso-8859-2>", Charset{Encoding::Other, "ISO-8859-2"}},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">",
         kWindows1252},
        {"<meta content='text/html; charset=utf-8' HTTP-EQUIV=content-type>", kUtf8},
        {"<!-- <meta charset=koi8-r> --><meta charset=utf-8>", kUtf8},
        {"<title>a > b</title><meta charset=latin1>", kWindows1252},
        // A declaration that could be read is no UTF-16's.
        {"<meta charset=utf-16>", kUtf8},
        {"<meta name=description content=\"charset=koi8-r\">", std::nullopt},
        {"<metadata charset=utf-8>", std::nullopt},
        {"<meta charset=nonsense><meta charset=utf-8>", kUtf8},
        {"<!-- <meta charset=utf-8>", std::nullopt},
        {"<p>no declaration</p>", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeclaredCharset(c.head), c.charset) << c.head;
    }
}

// Decodes bytes in two blocks cut at `cut`, as a reader meets them.
std::string DecodeInTwo(const Charset& charset, const std::string& bytes, size_t cut) {
    // One decoder takes both blocks, so whatever it remembers of the first is there for the
    // second.
    CharsetDecoder decoder(charset);
    std::string out;
    // Must hold the whole output of a block, since decode is called once for each; the cases below
    // need only a few bytes.
    char buffer[256];
    std::string pending = bytes.substr(0, cut);
    for (bool last : {false, true}) {
        size_t consumed = 0;
        size_t written = decoder.decode(pending, buffer, sizeof buffer, last, &consumed);
        out.append(buffer, written);
        // Bytes the first call leaves unconsumed go in front of the second block: if "a\xC3"
        // yields only "a", the next call starts with \xC3 and can complete the é.
        pending = pending.substr(consumed) + (last ? "" : bytes.substr(cut));
    }
    // The last call must consume everything, even a character that breaks off at the end.
    EXPECT_EQ(pending, "");
    return out;
}

TEST(CharsetDecoderTest, DecodesCharactersCutByTheEndOfABlock) {
    struct Case {
        Charset charset;
        std::string bytes;
        std::string utf8;
    };
    const std::string text = "a\xC3\xA9\xE2\x80\x94\xF0\x9F\x98\x80z";  // a é — 😀 z
    const Charset utf16le{Encoding::Utf16LittleEndian, ""};
    const Charset utf16be{Encoding::Utf16BigEndian, ""};
    const Charset shiftJis{Encoding::Other, "SHIFT_JIS"};
    // The UTF-16 strings are given their lengths because they contain zero bytes, which would
    // otherwise end them. Byte-order marks are absent from the expected text. In the mixed case,
    // \xE9\x97 begins a three-byte character that \xC3 breaks off, so each byte is read alone: é,
    // em dash, Ã.
    const Case cases[] = {
        {kUtf8, text, text},
        {kUtf8, "\xEF\xBB\xBF" + text, text},
        {utf16le,
         std::string("\xFF\xFE"
                     "a\0\xE9\0\x14\x20\x3D\xD8\x00\xDE"
                     "z\0",
                     14),
         text},
        {utf16be, std::string("\0a\0\xE9\x20\x14\xD8\x3D\xDE\x00\0z", 12), text},
        {kWindows1252, "a\xE9\x97z", "a\xC3\xA9\xE2\x80\x94z"},
        {shiftJis, "a\x82\xA0z", "a\xE3\x81\x82z"},
        // Bytes UTF-8 cannot hold are read as Windows-1252.
        {kUtf8, "a\xE9\x97\xC3z\xF0\x9F", "a\xC3\xA9\xE2\x80\x94\xC3\x83z\xC3\xB0\xC5\xB8"},
        // Unpaired surrogates and undecodable bytes become U+FFFD.
        {utf16le,
         std::string("\x00\xDC"
                     "a\0\x3D\xD8",
                     6),
         "\xEF\xBF\xBD"
         "a\xEF\xBF\xBD"},
        {shiftJis, "a\x82", "a\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        // Both ends are included: a cut at 0 makes the first block empty, a cut at the size leaves
        // nothing new for the last call.
        for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            EXPECT_EQ(DecodeInTwo(c.charset, c.bytes, cut), c.utf8)
                << static_cast<int>(c.charset.encoding) << " cut at " << cut;
        }
    }
}

}  // namespace
}  // namespace gtrx
