#include "tests/html/flat_file_syntax.h"

#include <gtest/gtest.h>

namespace gtrx::test {
namespace {

TEST(FlatFileSyntaxTest, AcceptsCodesAndDoubledLessThan) {
    EXPECT_EQ(FlatFileSyntaxError(""), "");
    EXPECT_EQ(FlatFileSyntaxError("a<<b<BD+>c<JD:\"x>y\"></FD:Emphasis>"), "");
    EXPECT_EQ(FlatFileSyntaxError("<NT:1.00000,1.00000>u<CR></NT><NT:0,0></NT>"), "");
}

TEST(FlatFileSyntaxTest, FindsWhatBreaksTheFile) {
    EXPECT_NE(FlatFileSyntaxError("a<b"), "");
    EXPECT_NE(FlatFileSyntaxError("x<"), "");
    EXPECT_NE(FlatFileSyntaxError("<BD+"), "");
    EXPECT_NE(FlatFileSyntaxError("<JD:\"a\"b\">"), "");
    EXPECT_NE(FlatFileSyntaxError("<JD:\"a<CR>"), "");
    EXPECT_NE(FlatFileSyntaxError("<NT:1,1><NT:1,1></NT></NT>"), "");
    EXPECT_NE(FlatFileSyntaxError("</NT>"), "");
    EXPECT_NE(FlatFileSyntaxError("<NT:1,1>x"), "");
}

}  // namespace
}  // namespace gtrx::test
