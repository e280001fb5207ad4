#include "html/tag_attributes.h"

#include <gtest/gtest.h>

namespace gtrx {
namespace {

TEST(AttributeValueTest, FindsValuesAsTheTagWritesThem) {
    struct Case {
        const char* name;
        const char* tag;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"WIDTH", "<PRE WIDTH=80>", "80"},
        {"width", "<PRE WIDTH = \"80\">", "80"},
        {"SRC", "<IMG SRC=\"a b.gif\" ALT=x>", "a b.gif"},
        {"SRC", "<IMG SRC=\"unclosed>", "unclosed"},
        {"SRC", "<IMG SRC=\"unclosed", "unclosed"},
        {"SRC", "<IMG SRC=plain ALT=x>", "plain"},
        {"SRC", "<IMG SRC=>", ""},
        {"SRC", "<IMG SRC", std::nullopt},
        {"ALT", "<IMG SRC=salt.gif>", std::nullopt},
        {"ALT", "<IMG SRC=salt.gif ALT=y>", std::nullopt},
        {"WIDTH", "<PRE>", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AttributeValue(c.name, c.tag), c.value) << c.tag;
    }
}

TEST(ReadAnchorTest, TypeFromTheFirstAttributeValueAfterTheFirstEquals) {
    struct Case {
        const char* tag;
        AnchorType type;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"<A HREF=\"x.html\">", AnchorType::Link, "x.html"},
        {"<a href = \"x.html\" target=\"_top\">", AnchorType::Link, "x.html"},
        {"<A NAME=top>", AnchorType::Name, "top"},
        {"<A TARGET=_top HREF=a.html>", AnchorType::None, "_top"},
        {"<A HREF>", AnchorType::Link, ">"},
        {"<A HREF", AnchorType::Link, std::nullopt},
        {"<A HREF=\"\">", AnchorType::Link, std::nullopt},
        {"<A HREF = \"\" NAME=x>", AnchorType::Link, std::nullopt},
        {"<A>", AnchorType::None, std::nullopt},
        {"<A HREF=\"a\\\"b.html\">", AnchorType::Link, "a\\\"b.html"},
        {"<A HREF=a\\", AnchorType::Link, "a\\"},
        // An unquoted value ends at white space: the next attribute is no part of it.
        {"<A HREF=a.html TARGET=_top>", AnchorType::Link, "a.html"},
    };
    for (const Case& c : cases) {
        AnchorAttributes anchor = ReadAnchor(c.tag);
        EXPECT_EQ(anchor.type, c.type) << c.tag;
        EXPECT_EQ(anchor.value, c.value) << c.tag;
    }
}

TEST(ReadImageTest, ReadsSourceAlternativeTextAndBorder) {
    ImageAttributes image = ReadImage("<IMG SRC=\"pic.gif\" ALT=\"A picture\" BORDER=2>");
    EXPECT_EQ(image.source, "pic.gif");
    EXPECT_EQ(image.alternativeText, "A picture");
    EXPECT_EQ(image.border, 2);
    EXPECT_EQ(image.knownExtension, 1u);

    image = ReadImage("<IMG SRC=salt.gif>");
    EXPECT_EQ(image.alternativeText, std::nullopt);
    EXPECT_EQ(image.border, 0);
}

TEST(ReadImageTest, KnowsImageExtensionsByTheirFirstThreeLetters) {
    struct Case {
        const char* source;
        uint32_t known;
    };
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
    EXPECT_EQ(ReadDecimal("99999999999999"), INT32_MAX);
    EXPECT_EQ(ReadDecimal("-99999999999999"), INT32_MIN);
}

}  // namespace
}  // namespace gtrx
