// gtrx32 gathering pages of today's web from file URLs: every document
// either stands in the flat file, logged "Converted", or is logged and
// counted with the reason it wrote nothing.
#include <gtest/gtest.h>

#include <regex>

#include "tests/e2e/gtrx_process.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

size_t Count(const std::string& text, const std::regex& pattern) {
    return std::distance(std::sregex_iterator(text.begin(), text.end(), pattern),
                         std::sregex_iterator());
}

TEST(LocalPagesTest, EveryDocumentIsConvertedOrLoggedWithItsReason) {
    TempDir dir;
    WriteFile(dir.file("index.html"),
              "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\" />"
              "<title>Caf\xC3\xA9 &mdash; index</title></head><body>\n"
              "<a class=\"reference\" href=\"latin.html\">Latin-1</a>\n"
              "<a class=\"reference\" href='frames.html'>frames</a>\n"
              "<a title=\"data\" href=\"data.dat\">data</a>\n"
              "<a href=\"notes.txt#end\">notes</a></body></html>\n");
    WriteFile(dir.file("latin.html"),
              "<HTML><BODY><P>Stra\xDF"
              "e \x96 gro\xDF</BODY></HTML>");
    WriteFile(dir.file("frames.html"),
              "<html><frameset><frame src=\"index.html\"></frameset></html>");
    WriteFile(dir.file("data.dat"), std::string("\x89\x01\0\0binary\0", 11));
    WriteFile(dir.file("notes.txt"), "na\xC3\xAFve notes\n");

    GtrxResult result = RunGtrx({"--url", "file://" + dir.file("index.html"), "--dest",
                                 dir.file("out.vff"), "--log", dir.file("run.log")});
    // Two documents put nothing into the flat file: the run is incomplete.
    EXPECT_EQ(result.status, 4) << result.output;
    std::string log = ReadFile(dir.file("run.log"));
    std::string flat = ReadFile(dir.file("out.vff"));

    // One "Converted" line per document record in the flat file.
    EXPECT_EQ(Count(log, std::regex("Info:  Converted URL:  ")), 3u) << log;
    EXPECT_EQ(Count(flat, std::regex("URL ID: [0-9]{5}#</NT>")), 3u) << flat;
    for (const std::string& line : {"Warning:  No text found.  URL \"file://localhost" +
                                        dir.file("frames.html") + "\" not converted.",
                                    "Warning:  Binary data, not text.  URL \"file://localhost" +
                                        dir.file("data.dat") + "\" not converted."}) {
        EXPECT_NE(log.find(line + "\r\n"), std::string::npos) << line << "\nin\n" << log;
    }
    const std::string count = "Total URLs retrieved but not converted:  2";
    EXPECT_NE(log.find(count + "\r\n"), std::string::npos) << log;
    EXPECT_NE(result.output.find(count + "\n"), std::string::npos) << result.output;
    for (const char* text : {"<RD:Title>", "Caf<CH:233> \r\n<CH:151>", "Stra<CH:223>e <CH:150>",
                             "na<CH:239>ve notes"}) {
        EXPECT_NE(flat.find(text), std::string::npos) << text << "\nin\n" << flat;
    }
}

}  // namespace
}  // namespace gtrx::test
