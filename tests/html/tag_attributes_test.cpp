/*
 * Checks how the raw text of a single tag becomes attribute values, from the lookup of one name to
 * the records read for anchors and images. Tables of tags with their expected results drive most
 * of the tests. The lookup tells a missing attribute from an empty one, while the anchor record
 * treats both as absent. Number reading is tested by itself, with its limits.
 */
#include "html/tag_attributes.h"

#include <gtest/gtest.h>

namespace gtrx {
namespace {

TEST(AttributeValueTest, ReadsAttributesInOrderWhateverTheirQuotes) {
    struct Case {
        const char* name;
        const char* tag;
        // nullopt means the tag has no such attribute; an empty string means it is there without a
        // value.
        std::optional<std::string> value;
    };
    // An unclosed quote runs to the end of the tag, less the closing ">" if there is one. Quoted
    // text is never searched for names, so title="id=x" holds no ID. An unquoted value keeps its
    // slash: HREF=x/> gives x/.
    const Case cases[] = {
        {"WIDTH", "<PRE WIDTH=80>", "80"},
        {"width", "<PRE WIDTH = \"80\">", "80"},
        {"SRC", "<IMG SRC=\"a b.gif\" ALT=x>", "a b.gif"},
        {"SRC", "<IMG SRC='a \"b\".gif' ALT=x>", "a \"b\".gif"},
        {"SRC", "<IMG SRC=\"unclosed>", "unclosed"},
        {"SRC", "<IMG SRC=\"unclosed", "unclosed"},
        {"SRC", "<IMG SRC='unclosed", "unclosed"},
        {"SRC", "<IMG SRC=plain ALT=x>", "plain"},
        {"SRC", "<IMG SRC=>", ""},
        {"SRC", "<IMG SRC>", ""},
        {"ALT", "<IMG SRC=salt.gif>", std::nullopt},
        // A name counts only as a whole attribute name, wherever it stands.
        {"ALT", "<IMG SRC=salt.gif ALT=y>", "y"},
        {"SRC", "<IMG DATA-SRC=lazy.gif SRC=real.gif>", "real.gif"},
        {"ID", "<DIV VALID=1 data-id=2 ID=three>", "three"},
        {"ID", "<DIV title=\"id=x\">", std::nullopt},
        {"B", "<X A B=2 C>", "2"},
        {"C", "<X A B=2 C>", ""},
        {"WIDTH", "<PRE>", std::nullopt},
        {"WIDTH", "<PRE/>", std::nullopt},
        {"HREF", "<A\nHREF=x/>", "x/"},
        // References in values are decoded; text that is none stays.
        {"HREF", "<A HREF=\"q?a=1&amp;b=2&c=3\">", "q?a=1&b=2&c=3"},
        {"ALT", "<IMG ALT='caf&eacute; &#x2014; &#8212;'>",
         "caf\xC3\xA9 \xE2\x80\x94 \xE2\x80\x94"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AttributeValue(c.name, c.tag), c.value) << c.tag << " " << c.name;
    }
}

TEST(ReadAnchorTest, FindsHrefNameAndIdAtAnyPosition) {
    struct Case {
        const char* tag;
        std::optional<std::string> href;
        std::optional<std::string> name;
        std::optional<std::string> id;
    };
    const Case cases[] = {
        {"<A HREF=\"x.html\">", "x.html", {}, {}},
        {"<a href = \"x.html\" target=\"_top\">", "x.html", {}, {}},
        {"<A NAME=top>", {}, "top", {}},
        {"<A TARGET=_top HREF=a.html>", "a.html", {}, {}},
        {"<a class=\"reference internal\" href='b.html#s'>", "b.html#s", {}, {}},
        {"<A NAME=\"n\" ID=i HREF=#x>", "#x", "n", "i"},
        {"<a id=\"section-1\">", {}, {}, "section-1"},
        {"<A HREF=a.html TARGET=_top>", "a.html", {}, {}},
        {"<A HREF=a.html?x=1&amp;y=2>", "a.html?x=1&y=2", {}, {}},
        // Empty values and attributes without one name nothing.
        {"<A HREF>", {}, {}, {}},
        {"<A HREF", {}, {}, {}},
        {"<A HREF=\"\">", {}, {}, {}},
        {"<A HREF = \"\" NAME=x>", {}, "x", {}},
        {"<A>", {}, {}, {}},
        // HTML knows no backslash escapes.
        {"<A HREF=\"a\\\"b.html\">", "a\\", {}, {}},
    };
    // One record read into again and again: nothing of an anchor stays for the next.
    AnchorAttributes anchor;
    // The order of the cases matters: a tag with HREF comes right before one with NAME alone, so a
    // value left over in the record would fail the comparison.
    for (const Case& c : cases) {
        ReadAnchor(c.tag, anchor);
        EXPECT_EQ(anchor.href, c.href) << c.tag;
        EXPECT_EQ(anchor.name, c.name) << c.tag;
        EXPECT_EQ(anchor.id, c.id) << c.tag;
    }
}

TEST(ReadImageTest, ReadsSourceAlternativeTextAndBorder) {
    ImageAttributes image = ReadImage("<IMG SRC=\"pic.gif\" ALT=\"A picture\" BORDER=2>");
    EXPECT_EQ(image.source, "pic.gif");
    EXPECT_EQ(image.alternativeText, "A picture");
    EXPECT_EQ(image.border, 2);
    EXPECT_EQ(image.knownExtension, 1u);

    // The source contains the letters "alt", which must not pass for an ALT attribute. Without
    // BORDER the border is 0.
    image = ReadImage("<IMG SRC=salt.gif>");
    EXPECT_EQ(image.alternativeText, std::nullopt);
    EXPECT_EQ(image.border, 0);
}

TEST(ReadImageTest, KnowsImageExtensionsByTheirFirstThreeLetters) {
    struct Case {
        const char* source;
        uint32_t known;
    };
    // Three letters decide, in any case: x.jpeg counts by "jpe" and x.tiff by "tif". A source
    // without a dot is itself compared, so "gif" is known, yet ".gif", with nothing before the
    // dot, is not.
    const Case cases[] = {
        {"x.jpeg", 1},        {"x.tiff", 1}, {"X.GIF", 1}, {"a/b.Bmp", 1}, {"x.png", 0},
        {"page.cgi?id=3", 0}, {"gif", 1},    {".gif", 0},  {"pcx", 1},     {"x.", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(ReadImage(std::string("<IMG SRC=\"") + c.source + "\">").knownExtension, c.known)
            << c.source;
    }
    EXPECT_EQ(ReadImage("<IMG ALT=x>").knownExtension, 0u);
}

TEST(ReadDecimalTest, ReadsLikeTheCLibrary) {
    EXPECT_EQ(ReadDecimal(" 42px"), 42);
    EXPECT_EQ(ReadDecimal("-7"), -7);
    EXPECT_EQ(ReadDecimal("+3"), 3);
    EXPECT_EQ(ReadDecimal("x1"), 0);
    // This number would fit a 64-bit integer, so the clamping is to the range of int32_t, not to
    // that of a wider type.
    EXPECT_EQ(ReadDecimal("99999999999999"), INT32_MAX);
    EXPECT_EQ(ReadDecimal("-99999999999999"), INT32_MIN);
}

}  // namespace
}  // namespace gtrx
