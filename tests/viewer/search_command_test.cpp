// gtxview --index and --search on a flat file that gtrx32 gathered, which
// leaves the index beside it.
#include <gtest/gtest.h>

#include "search/search_index.h"
#include "tests/e2e/gtrx_process.h"
#include "tests/support/result_value.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

// Passed as the second argument of RunGtrx to run the viewer; without it, SetUp's call runs the
// gatherer.
const std::string kViewer = GTRX_BIN_DIR "/gtxview";

// Gathers two small linked pages into a flat file before each test, so every test starts from its
// own fresh file and index in its own directory.
class SearchCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFile(dir_.file("fib.html"),
                  "<html><head><title>Defining Functions</title></head><body>"
                  "<h1>Defining Functions</h1><h2>Fibonacci numbers</h2>"
                  "<p>The fib function writes the &ldquo;series&rdquo;.</p>"
                  "<p><a href=\"loops.html\">Loops</a></p></body></html>");
        WriteFile(dir_.file("loops.html"),
                  "<html><head><title>Loops</title></head><body><p>for loops iterate over "
                  "a series</p></body></html>");
        // Only fib.html is named here; loops.html comes in through the link on it.
        GtrxResult run = RunGtrx(
            {"--url", dir_.file("fib.html"), "--dest", flat_, "--log", "", "--seconds", "0"});
        // A failed assertion in SetUp keeps the test body from running on a flat file that was
        // never finished.
        ASSERT_EQ(run.status, 0) << run.output;
    }

    // Must stay declared before flat_, whose initializer asks it for a path.
    TempDir dir_;
    std::string flat_ = dir_.file("site.vff");
};

TEST_F(SearchCommandTest, TheRunLeavesAnUpToDateIndex) {
    std::string error;
    // Starts as true, so the check below passes only if Open itself sets it to false.
    bool rebuilt = true;
    std::unique_ptr<SearchIndex> index = test::ValueOr(SearchIndex::Open(flat_, &rebuilt), error);
    ASSERT_TRUE(index) << error;
    EXPECT_FALSE(rebuilt);
    EXPECT_EQ(index->path(), flat_ + ".index");
    EXPECT_EQ(index->pageCount(), 2u);
}

// Only the first page holds both words, so the text search finds one page, and each word is marked
// in its snippet. The heading path names the section in which the words stand.
TEST_F(SearchCommandTest, PrintsRankedHitsWithSnippets) {
    GtrxResult text = RunGtrx({"--search", flat_, "series", "fib"}, kViewer);
    // Compares up to the first parenthesis and leaves out what the viewer prints from there on.
    EXPECT_EQ(text.status, 0) << text.output;
    EXPECT_EQ(text.output.substr(0, text.output.find("(")),
              "1. Defining Functions > Fibonacci numbers\n"
              "   file://localhost" +
                  dir_.file("fib.html") +
                  "\n"
                  "   The **fib** function writes the \u201C**series**\u201D.\n\n"
                  "1 page found, 1 shown ")
        << text.output;

    // Both pages hold "series". The limit cuts the hits that are printed but not the total, which
    // stays 2.
    GtrxResult json = RunGtrx({"--search", flat_, "series", "--json", "--limit", "1"}, kViewer);
    EXPECT_EQ(json.status, 0) << json.output;
    EXPECT_NE(json.output.find("{\"query\": \"series\", \"total\": 2, \"milliseconds\": "),
              std::string::npos)
        << json.output;
    EXPECT_NE(
        json.output.find("\"title\": \"Loops\", \"url\": \"file://localhost" +
                         dir_.file("loops.html") + "\", \"heading\": \"Loops\", \"record\": "),
        std::string::npos)
        << json.output;
    // Marks are a start and an end past the last character: "series" begins at offset 25 of the
    // snippet and fills 25 to 30, so its mark is [25, 31].
    EXPECT_NE(json.output.find("\"snippet\": \"for loops iterate over a series\", \"marks\": "
                               "[[25, 31]]}\n]}\n"),
              std::string::npos)
        << json.output;
    // The other page also matches, so its absence shows that the limit took effect.
    EXPECT_EQ(json.output.find("Defining"), std::string::npos) << json.output;
}

TEST_F(SearchCommandTest, ToldFailuresHaveTheirOwnStatus) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string says;
    };
    // A search that finds nothing is still a success, with status 0. Status 2 stands for arguments
    // or a query that cannot be used, and status 1 for a file that cannot be. In the third case
    // "--json" counts as an option, which leaves no words to look for.
    const Case cases[] = {
        {{"--search", flat_, "nowhere"}, 0, "No page holds these words"},
        {{"--search", flat_, "NOT", "fib"}, 2, "NOT only excludes"},
        {{"--search", flat_, "--json"}, 2, "nothing to search for"},
        {{"--search", flat_}, 2, "--search takes a file and a query"},
        {{"--search", flat_, "fib", "--limit", "0"}, 2, "--limit takes a number above 0"},
        {{"--search", dir_.file("none.vff"), "fib"}, 1, "none.vff"},
        {{"--index", dir_.file("fib.html")}, 1, "is not a Varox flat file"},
        {{"--index", flat_}, 0, "Indexed " + flat_ + " into " + flat_ + ".index ("},
    };
    for (const Case& c : cases) {
        GtrxResult result = RunGtrx(c.arguments, kViewer);
        EXPECT_EQ(result.status, c.status) << c.says << ": " << result.output;
        EXPECT_NE(result.output.find(c.says), std::string::npos) << result.output;
    }
}

}  // namespace
}  // namespace gtrx::test
