/*
 * Decides which URLs a run will retrieve and records the accepted ones. BuildStartList parses the
 * start URL, registers its host and passes it through AddUrl, which applies the bounds one by one
 * and stops at the first refusal. An accepted entry is owned by urlIndex, while retrievalList
 * holds a plain pointer to it in walking order, so the two and urlCount must change together.
 */
#include "engine/list_building.h"

#include <algorithm>
#include <iterator>

#include "engine/retrieval_run.h"
#include "engine/run_messages.h"
#include "engine/service_ports.h"
#include "engine/url_resolution.h"

namespace gtrx {
namespace {

constexpr std::string_view kNotConvertible[] = {
    "z",   "au",  "gz",  "qt",  "ai",  "ps",  "xbm", "xpm",  "cgi",  "rgb",
    "ppm", "pgm", "pbm", "ras", "wav", "snd", "aif", "avi",  "mpg",  "hqx",
    "sit", "sea", "tar", "zip", "tgz", "exe", "bin", "mpeg", "aiff", "aifc",
};

// The images of today's web (PNG, SVG, WebP, icons) beside those of old: a
// link to one is an image link too.
constexpr std::string_view kImages[] = {
    "gif", "clp",  "pic",  "fax", "img", "jpg",  "jpe",  "mac", "bmp",  "gx1", "gx2",
    "tif", "tga",  "msp",  "wpg", "pcx", "sdw",  "dxf",  "cgm", "eps",  "drw", "met",
    "wmf", "jpeg", "tiff", "png", "svg", "svgz", "webp", "ico", "avif",
};

template <size_t N>
bool Contains(const std::string_view (&list)[N], std::string_view extension) {
    return std::find(std::begin(list), std::end(list), extension) != std::end(list);
}

// Refuses entry with message id, logged with its URL.
bool Refuse(RetrievalRun& run, int id, const UrlEntry& entry) {
    // The constant false lets AddUrl report and leave in one statement.
    ReportRefusal(run, id, entry.urlText);
    return false;
}

// The host check of AddUrl: message id of the refusal, or 0.
int HostRefusal(RetrievalRun& run, SchemeSlot& slot, const UrlEntry& entry) {
    // Tested before the host lookup, so a URL refused here adds no host to the slot.
    if (OnAnotherServicesPort(entry)) {
        return IdOutOfBounds;
    }
    CHost* host = FindHost(slot, entry.hostName);
    if (!host) {
        if (run.originHostOnly && !IsKnownServer(run, entry)) {
            return IdOutOfBounds;
        }
        // A host first met here is accepted without a robots check; the main loop learns its
        // robots file and checks the URL before fetching the document.
        InsertHost(slot, std::make_unique<CHost>(entry.hostName, entry.schemeKind));
        return 0;
    }
    switch (run.network.CheckRobots(*host, entry)) {
        case RobotsDenyAll:
            return IdSiteDenied;
        case RobotsRules:
            return IdUrlDenied;
        case RobotsUnreachable:
            return IdServerNotVisited;
        default:
            break;
    }
    return host->failState == HostSkipped ? IdNoLongerTrying : 0;
}

}  // namespace

std::string_view UrlExtension(std::string_view urlText) {
    // A path of "/" alone ends here, so that a dot in the host name is not taken for an extension.
    // For a path "/d/x.tar.gz" the code below finds the segment "/x.tar.gz" and returns "gz".
    if (urlText.size() - UrlPathStart(urlText) <= 1) {
        return {};
    }
    std::string_view segment = urlText.substr(urlText.rfind('/'));
    size_t dot = segment.rfind('.');
    return dot == segment.npos ? std::string_view() : segment.substr(dot + 1);
}

bool IsNotConvertible(std::string_view extension) {
    return extension == "Z" || Contains(kNotConvertible, extension);
}

bool IsImage(std::string_view extension) {
    return Contains(kImages, extension);
}

bool AddUrl(RetrievalRun& run, UrlId* numberOut, std::unique_ptr<UrlEntry>& entry) {
    if (numberOut) {
        *numberOut = 0;
    }
    // The index also holds the aliases the main loop adds for redirections, so numberOut may name
    // the document a redirected URL led to.
    if (UrlEntry* listed = run.urlIndex->find(*entry)) {
        if (numberOut) {
            *numberOut = listed->number;
        }
        return Refuse(run, IdDuplicateUrl, *entry);
    }
    // Depth 0 admits only level 0; depth 2 admits levels 0 to 2.
    if (entry->level > run.settings->depth) {
        return Refuse(run, IdMaxDepthExceeded, *entry);
    }
    SchemeSlot* slot = SlotOf(run, *entry);
    if (!slot) {
        return Refuse(run, IdProtocolNotSupported, *entry);
    }
    if (int refusal = WithMemoryErrors([&] { return HostRefusal(run, *slot, *entry); })) {
        return Refuse(run, refusal, *entry);
    }
    // Start URLs are exempt because they define the scope, through addStartDirectory below.
    if (entry->level > 0 && !run.scope.allows(*entry)) {
        // One line for the URL in the run, however often it is met.
        if (run.outOfScopeLogged.insert(entry->urlText).second) {
            Refuse(run, IdOutOfBounds, *entry);
        }
        return false;
    }
    std::string_view extension = UrlExtension(entry->urlText);
    if (IsNotConvertible(extension)) {
        return Refuse(run, IdNotConvertible, *entry);
    }
    if (!run.buildingList && !run.settings->image_links && IsImage(extension)) {
        return Refuse(run, IdImageLinksNotRetrieved, *entry);
    }
    if (run.urlCount >= run.maxDocs) {
        // The main loop reads this flag to report the limit and to tell the cache that the list is
        // not whole.
        run.maxDocsHit = 1;
        return Refuse(run, IdMaxDocsExceeded, *entry);
    }
    if (entry->level == 0) {
        run.scope.addStartDirectory(*entry);
    }
    // Numbers start at 1 and places at 0, so URL 1 stands at place 0. The pointer is taken before
    // the move, which leaves entry null.
    entry->number = run.urlCount + 1;
    run.retrievalList[run.urlCount++] = entry.get();
    UrlEntry* listed = run.urlIndex->insert(std::move(entry));
    if (numberOut) {
        *numberOut = listed->number;
    }
    return true;
}

bool BuildStartList(RetrievalRun& run, std::string_view startUrlText) {
    try {
        return WithMemoryErrors([&] {
            auto entry = std::make_unique<UrlEntry>();
            ParseUrl(*entry, 0, startUrlText);
            SchemeSlot* slot = SlotOf(run, *entry);
            if (!slot) {
                ReportRunMessage(run, true, IdProtocolNotSupported, {entry->urlText});
                return false;
            }
            // Registered before AddUrl so that HostRefusal finds the host and skips its
            // origin-only test for new ones.
            FindOrInsertHost(*slot, entry->hostName, entry->schemeKind);
            if (!AddUrl(run, nullptr, entry)) {
                ReportRunMessage(run, true, IdCouldNotRetrieve, {entry->urlText});
            }
            // A refused start URL is reported but still gives true: the list can be walked, even
            // if it is empty.
            return true;
        });
    } catch (const Error& e) {
        bool invalidUrl = e.kind() == ErrorKind::InvalidUrl;
        // The start text is passed on only when it is itself the cause of the error.
        ReportErrorKind(run, invalidUrl ? startUrlText : std::string_view(), e.kind());
        return false;
    }
}

}  // namespace gtrx
