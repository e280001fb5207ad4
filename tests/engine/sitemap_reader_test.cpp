/*
 * Checks that sitemap locations are pulled out of XML, whole or cut short, and that gzip data is
 * unpacked up to a byte limit. The two steps are tested apart, each on text built in place.
 */
#include "engine/sitemap_reader.h"

#include <gtest/gtest.h>

#include "tests/support/gzip_text.h"

namespace gtrx {
namespace {

using test::Gzip;

using Strings = std::vector<std::string>;

TEST(ReadSitemapTest, LocationsOfAUrlSetOrAnIndex) {
    // Locations come out trimmed and decoded: y=&#50;&#x33; gives y=23, while CDATA is taken as it
    // stands. Empty loc elements and one cut off before its end tag give nothing, and a namespace
    // prefix such as sm: makes no difference.
    struct Case {
        const char* xml;
        bool index;
        Strings locations;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
         "  <url><loc>http://h/a.html</loc><lastmod>2024-01-01</lastmod></url>\n"
         "  <url><loc>\n    http://h/b?x=1&amp;y=&#50;&#x33;\n  </loc></url>\n"
         "  <url><loc><![CDATA[http://h/c?</x>&]]></loc></url>\n"
         "  <url><loc></loc></url><url><loc/></url>\n"
         "</urlset>",
         false,
         {"http://h/a.html", "http://h/b?x=1&y=23", "http://h/c?</x>&"}},
        {"<!-- made by hand --><sm:sitemapindex xmlns:sm=\"...\">"
         "<sm:sitemap><sm:loc>http://h/one.xml.gz</sm:loc></sm:sitemap>"
         "<sm:sitemap><sm:loc>http://h/two.xml</sm:loc></sm:sitemap></sm:sitemapindex>",
         true,
         {"http://h/one.xml.gz", "http://h/two.xml"}},
        {"<html><body><p>no sitemap <loc>x</loc></p></body></html>", false, {"x"}},
        {"<urlset><url><loc>http://h/cut", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        Sitemap sitemap = ReadSitemap(c.xml);
        EXPECT_EQ(sitemap.index, c.index) << c.xml;
        EXPECT_EQ(sitemap.locations, c.locations) << c.xml;
    }
}

TEST(GunzippedTest, ReadsGzipFilesOfOneOrMoreMembers) {
    std::string text = "<urlset><url><loc>http://h/a</loc></url></urlset>";
    EXPECT_EQ(Gunzipped(Gzip(text), kMaxSitemapBytes), text);
    EXPECT_EQ(Gunzipped(Gzip("first ") + Gzip("second"), kMaxSitemapBytes), "first second");
    // Reaching the limit is no error: the first 8 bytes, "<urlset>", come back. Data that ends
    // early or was never gzip gives nullopt instead.
    EXPECT_EQ(Gunzipped(Gzip(text), 8), text.substr(0, 8));
    std::string damaged = Gzip(text);
    damaged.resize(damaged.size() / 2);
    EXPECT_EQ(Gunzipped(damaged, kMaxSitemapBytes), std::nullopt);
    EXPECT_EQ(Gunzipped(text, kMaxSitemapBytes), std::nullopt);
    // Even empty text has a gzip header, which is enough to be recognised.
    EXPECT_TRUE(IsGzip(Gzip("")));
    EXPECT_FALSE(IsGzip("<?xml"));
}

}  // namespace
}  // namespace gtrx
