// Generated sites of pages that look like real documentation pages: about
// 13 KB of HTML each with 32 links, and every other page with an inline
// image of its own, so that a crawl meets what a real one meets (duplicate
// links, images, prose to convert).
#pragma once

#include <string>
#include <vector>

namespace gtrx::bench {

// Where page links point. With one server, links are relative ("p12.html");
// with several, page p of server s links to pages of every server, by
// absolute URL (servers[k] + "/p12.html"), so that a breadth-first crawl
// meets all servers early, as on a site whose servers link to each other.
struct SiteLayout {
    int pages = 0;                     // per server
    std::vector<std::string> servers;  // base URLs ("http://host:port"); empty: one server
    bool images = true;                // every other page shows an image of its own
};

// Writes the pages of server (0 for the only one) of layout, "p<N>.html" for
// N from 0, and their images "i<N>.gif", into directory, which must exist.
void WriteRealisticSite(const std::string& directory, const SiteLayout& layout, int server = 0);

// The number of pages of layout that carry an image, per server.
int ImagePages(const SiteLayout& layout);

}  // namespace gtrx::bench
