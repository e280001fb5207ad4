// Reading a sitemap file (sitemaps.org): a list of a site's URLs, or an
// index of further sitemaps.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gtrx {

// A sitemap holds at most this many URLs and this many bytes (uncompressed)
// by its protocol; the rest is not read.
inline constexpr size_t kMaxSitemapUrls = 50000;
inline constexpr size_t kMaxSitemapBytes = 50 * 1024 * 1024;

struct Sitemap {
    bool index = false;  // a sitemapindex: the locations are sitemaps
    std::vector<std::string> locations;
};

// The <loc> texts of a sitemap's XML, with XML's character references and
// CDATA sections read, blanks around them dropped, in order; index when the
// root element is a sitemapindex (namespace prefixes allowed). Never fails:
// text that is no sitemap yields none.
Sitemap ReadSitemap(std::string_view xml);

// The text of a gzip file (its members one after the other), or none when
// bytes are not gzip or damaged; cut at limit bytes.
std::optional<std::string> Gunzipped(std::string_view bytes, size_t limit);

// Whether bytes begin as a gzip file does.
bool IsGzip(std::string_view bytes);

}  // namespace gtrx
