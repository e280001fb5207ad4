// gtxview --dump: what the model holds, as UTF-8 lines.
#include "viewer/model_dump.h"

#include <gtest/gtest.h>

#include <sstream>

#include "flatfile/flat_file_reader.h"

namespace gtrx {
namespace {

std::string Dumped(const std::string& flat) {
    std::ostringstream out;
    DumpInfobase(*ParseFlatFile(flat), out);
    return out.str();
}

TEST(ModelDumpTest, PrintsTextAsItReads) {
    const std::pair<std::string, std::string> cases[] = {
        // Windows-1252's quotation marks and ellipsis, a Unicode character.
        {"<RD>a<CH:133> <CH:147>q<CH:148> <CH:8364> <CH:12354>",
         "a\u2026 \u201Cq\u201D \u20AC \u3042\n"},
        // Blank lines and indentation of preformatted text stay.
        {"<RD><LW:22.00000>def f():<CR>    a = 1<CR><CR>    return a<CR>",
         "def f():\n    a = 1\n\n    return a\n"},
    };
    for (const auto& [flat, text] : cases) {
        EXPECT_EQ(Dumped(flat), "\n== Page 1: Page 1\n" + text) << flat;
    }
}

}  // namespace
}  // namespace gtrx
