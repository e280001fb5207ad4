// Seeding a run's list from the sitemaps of its origin servers.
#pragma once

#include "engine/host.h"
#include "engine/url_entry.h"

namespace gtrx {

struct RetrievalRun;

// Sitemap files read in one run at most, indexes included.
inline constexpr size_t kMaxSitemapFiles = 100;

// Lists the URLs of the sitemaps of host, the server of start (a start or
// project-file URL): those its robots file names and "/sitemap.xml", each
// fetched once in the run like any request (politely, its redirections
// checked, only from a server of the run, as its robots file allows), gzip
// or not; a sitemap index leads to the sitemaps it names. Each URL goes
// through AddUrl at level 1, within the run's bounds as a link would be.
// Once per host; logs how many each sitemap listed, and why a sitemap that
// the robots file or an index named could not be had (with its URL); the
// guessed /sitemap.xml failing logs nothing.
void ListSitemapUrls(RetrievalRun& run, CHost& host, const UrlEntry& start);

}  // namespace gtrx
