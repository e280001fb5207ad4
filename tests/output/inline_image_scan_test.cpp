#include "output/inline_image_scan.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace gtrx {
namespace {

using Strings = std::vector<std::string>;

// The images found are those the conversion will ask for: resolved against
// the document, or its first BASE, without their fragment; no IMG in a
// comment or a script, none without a source.
TEST(InlineImageScanTest, FindsTheImagesTheConversionAsksFor) {
    struct Case {
        const char* html;
        Strings urls;
    } cases[] = {
        {"<p><img src=\"a.gif\"> <IMG SRC='/b/c.png#top'></p>",
         {"http://h/d/a.gif", "http://h/b/c.png"}},
        {"<base href=\"http://h/other/x.html\"><base href=\"/ignored/\"><img src=\"a.gif\">",
         {"http://h/other/a.gif"}},
        {"<!-- <img src=\"no.gif\"> --><script>x = '<img src=\"no.gif\">';</script>"
         "<img alt=\"none\"><img src=\"\"><img src=\"#only\"><img src=\"yes.gif\">",
         {"http://h/d/yes.gif"}},
        {"<img src=\"http://other:8080/x.gif\"><img src=\"mailto:me\">",
         {"http://other:8080/x.gif"}},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        test::WriteFile(dir.file("page.html"), c.html);
        EXPECT_EQ(InlineImageUrls(dir.file("page.html"), "http://h/d/page.html"), c.urls) << c.html;
    }
    EXPECT_EQ(InlineImageUrls(dir.file("missing.html"), "http://h/"), Strings{});
}

}  // namespace
}  // namespace gtrx
