/*
 * Works through a queue of sitemap URLs for a host and adds the URLs they list to the run.
 * ListSitemapUrls fills the queue from the host's robots data and a guessed address, and an index
 * puts further sitemaps at its end. FetchSitemap gets each text, with MayFetchSitemap asked for
 * the first URL and again for each redirection, and ListLocations hands the locations to AddUrl.
 * The set run.sitemapsRead is shared by all hosts of the run: it prevents repeats and counts
 * towards the limit of files.
 */
#include "engine/sitemaps.h"

#include <unistd.h>

#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "engine/list_building.h"
#include "engine/redirections.h"
#include "engine/retrieval_run.h"
#include "engine/robots.h"
#include "engine/run_messages.h"
#include "engine/service_ports.h"
#include "engine/sitemap_reader.h"
#include "engine/url_resolution.h"
#include "foundation/error.h"
#include "foundation/field_text.h"

namespace gtrx {
namespace {

struct SitemapRequest {
    std::string url;
    bool named;  // by the robots file or an index, so its absence is worth a line
};

// Whether the run may fetch a sitemap (or a redirection of one) at url:
// from one of its servers, as that server's robots file allows.
bool MayFetchSitemap(RetrievalRun& run, const UrlEntry& url) {
    if (!IsWebScheme(url.schemeKind) || OnAnotherServicesPort(url) || !IsKnownServer(run, url)) {
        return false;
    }
    CHost& host = WithMemoryErrors([&]() -> CHost& {
        return FindOrInsertHost(*SlotOf(run, url), url.hostName, url.schemeKind);
    });
    UrlEntry asking = url;
    // The robots rules must be learned before CheckRobots can judge url by them; a host that is
    // being skipped is not even asked for them.
    if (host.failState == HostSkipped || !LearnRobots(run, host, asking)) {
        return false;
    }
    RobotsState verdict = run.network.CheckRobots(host, url);
    return verdict != RobotsRules && verdict != RobotsDenyAll && verdict != RobotsUnreachable;
}

// The text of the sitemap at url, or none.
std::optional<std::string> FetchSitemap(RetrievalRun& run, const UrlEntry& url) {
    if (!MayFetchSitemap(run, url)) {
        return std::nullopt;
    }
    FetchRecord record{};
    RedirectedFetch fetch = FetchFollowingRedirections(
        run, url,
        [&](UrlEntry& hop) {
            run.frontEnd.SetCurrentFetchUrl(&hop.urlText);
            return run.network.FetchDocument(run, record, hop);
        },
        [&](const UrlEntry& from, const UrlEntry& target) -> std::optional<FetchEnd> {
            // No value lets the redirection be followed; Refused ends the fetch there.
            return MayRedirectTo(run, from, target) && MayFetchSitemap(run, target)
                       ? std::nullopt
                       : std::optional(FetchEnd::Refused);
        });
    std::string path(FieldText(record.resultFile));
    if (path.empty()) {
        return std::nullopt;
    }
    // The buffer starts at the full limit and shrinks to what was read, so a larger file is cut. A
    // gzip file is limited twice, here as packed bytes and in Gunzipped as text.
    std::string bytes(kMaxSitemapBytes, '\0');
    {
        std::ifstream file(path, std::ios::binary);
        file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<size_t>(file.gcount()));
    }
    // Done before the result is judged, so that a failed fetch leaves no file behind either. A set
    // callerFlag marks a file that is not the run's to delete.
    if (record.callerFlag == 0) {
        unlink(path.c_str());
    }
    if (fetch.end != FetchEnd::Fetched) {
        return std::nullopt;
    }
    return IsGzip(bytes) ? Gunzipped(bytes, kMaxSitemapBytes) : std::optional(std::move(bytes));
}

// Lists the URLs of sitemap (read from url) and returns how many joined.
uint32_t ListLocations(RetrievalRun& run, const Sitemap& sitemap, const std::string& url) {
    uint32_t listed = 0;
    run.refusals.beginDocument(url);
    for (const std::string& location : sitemap.locations) {
        auto entry = std::make_unique<UrlEntry>();
        // A relative location is resolved against the sitemap's own URL. Only entries that AddUrl
        // accepts are counted.
        if (TryResolveUrl(*entry, 1, location, url) && AddUrl(run, nullptr, entry)) {
            ++listed;
        }
    }
    run.refusals.endDocument(run);
    return listed;
}

}  // namespace

void ListSitemapUrls(RetrievalRun& run, CHost& host, const UrlEntry& start) {
    // Set before any work, so the host counts as done even when the run is cancelled halfway.
    if (std::exchange(host.sitemapsListed, true)) {
        return;
    }
    std::deque<SitemapRequest> requests;
    for (const std::string& named : host.sitemaps) {
        requests.push_back({ResolvedUrlText(named, start.urlText), true});
    }
    // Queued last: when the robots file names the same URL, the named request goes first and its
    // failure is reported, while the guess is dropped as a repeat.
    requests.push_back({ResolvedUrlText("/sitemap.xml", start.urlText), false});
    while (!requests.empty() && run.sitemapsRead.size() < kMaxSitemapFiles &&
           !run.frontEnd.CancelRequested()) {
        SitemapRequest request = std::move(requests.front());
        requests.pop_front();
        UrlEntry url;
        // The URL is entered before the fetch, so a sitemap that fails is not tried again and
        // still uses up one of the kMaxSitemapFiles. This also stops indexes that name each other
        // from going round for ever.
        if (!TryParseUrl(url, 1, request.url) || !run.sitemapsRead.insert(url.urlText).second) {
            continue;
        }
        // Declared outside the block, so that the muting has ended by the time a message is
        // reported.
        std::optional<std::string> text;
        {
            // Most servers have no /sitemap.xml: the guess failing is no news.
            MutedFetch muted(run, !request.named);
            text = FetchSitemap(run, url);
        }
        if (!text) {
            if (request.named) {
                ReportRunMessage(run, false, IdSitemapNotRetrieved, {url.urlText});
            }
            continue;
        }
        Sitemap sitemap = ReadSitemap(*text);
        if (sitemap.index) {
            // If the index was itself the 100th file, the loop ends and none of these is fetched.
            for (const std::string& location : sitemap.locations) {
                requests.push_back({ResolvedUrlText(location, url.urlText), true});
            }
            continue;
        }
        uint32_t listed = ListLocations(run, sitemap, url.urlText);
        ReportRunMessage(run, false, IdSitemapListed, {url.urlText, listed});
    }
}

}  // namespace gtrx
