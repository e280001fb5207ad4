#include <gtest/gtest.h>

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
        {"&LT;", ""},
        {"&Amp;", ""},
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
        {"&#256;", ""},
        // A number beyond Latin-1 is no character the flat file can hold.
        {"&#1000;", ""},
        {"&#99999999999999999999;", ""},
        {"&#x41;", ""},
        {"&nbsp;", ""},
        {"&eacute", ""},
        {"&", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConvertBody(std::string("x") + c.reference), "x\r\n" + c.written) << c.reference;
    }
}

TEST_F(CharacterReferenceTest, ReferenceWithoutSemicolonBeforeATag) {
    EXPECT_EQ(ConvertBody("x&eacute<B>y"), "x\r\n<BD+>y\r\n");
}

}  // namespace
}  // namespace gtrx
