/*
 * Runs the flat-file checker on short hand-written strings, both well-formed and broken. The tests
 * ask only whether the answer is empty, so the wording of a message and its offset can change
 * without breaking them.
 */
#include "tests/html/flat_file_syntax.h"

#include <gtest/gtest.h>

namespace gtrx::test {
namespace {

TEST(FlatFileSyntaxTest, AcceptsCodesAndDoubledLessThan) {
    EXPECT_EQ(FlatFileSyntaxError(""), "");
    // The ">" inside the quoted string must not end the JD code; if it did, y"> would be read as
    // text.
    EXPECT_EQ(FlatFileSyntaxError("a<<b<BD+>c<JD:\"x>y\"></FD:Emphasis>"), "");
    EXPECT_EQ(FlatFileSyntaxError("<NT:1.00000,1.00000>u<CR></NT><NT:0,0></NT>"), "");
}

TEST(FlatFileSyntaxTest, LinksAreClosedAndHoldOnlyText) {
    struct Case {
        const char* flat;
        bool wellFormed;
    };
    // The second row shows that a link may stand inside a note, though a note may not stand inside
    // a link.
    const Case cases[] = {
        {"<JL:Jump,\"00012#a\">x<EL>", true},
        {"<NT:1,1><PL:Program,\"b u\">u<EL><CR></NT><JD:\"00012#\"><PL:Program,\"b v\">v<EL>",
         true},
        {"<JL:Jump,\"00001#\"><RD:\"Heading 2\">x\r\n<RD><EL>", true},
        {"<JL:Jump,\"00001#\"><OB:\"n\",Bitmap>x<EL>", true},
        {"<JL:Jump,\"00001#\">x", false},
        {"x<EL>", false},
        {"<JL:Jump,\"00001#\">x<EL><EL>", false},
        {"<JL:Jump,\"00001#\"><NT:1,1>u</NT><EL>", false},
        {"<JL:Jump,\"00001#\"><JD:\"00012#\"><EL>", false},
        {"<JL:Jump,\"00001#\"><PL:Program,\"b u\"><EL>", false},
        {"<PL:Program,\"b u\"><JL:Jump,\"00001#\"><EL>", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FlatFileSyntaxError(c.flat).empty(), c.wellFormed) << c.flat;
    }
}

TEST(FlatFileSyntaxTest, FindsWhatBreaksTheFile) {
    EXPECT_NE(FlatFileSyntaxError("a<b"), "");
    EXPECT_NE(FlatFileSyntaxError("x<"), "");
    EXPECT_NE(FlatFileSyntaxError("<BD+"), "");
    // The quote after b opens a second string that never closes, so the final ">" doesn't count.
    EXPECT_NE(FlatFileSyntaxError("<JD:\"a\"b\">"), "");
    EXPECT_NE(FlatFileSyntaxError("<JD:\"a<CR>"), "");
    EXPECT_NE(FlatFileSyntaxError("<NT:1,1><NT:1,1></NT></NT>"), "");
    EXPECT_NE(FlatFileSyntaxError("</NT>"), "");
    EXPECT_NE(FlatFileSyntaxError("<NT:1,1>x"), "");
}

}  // namespace
}  // namespace gtrx::test
