#include "engine/fetch_ahead.h"

#include <algorithm>

#include "engine/fetch_scheduler.h"
#include "engine/inline_images.h"
#include "engine/polite_fetch.h"
#include "engine/retrieval_run.h"
#include "engine/robots.h"
#include "engine/run_cache.h"
#include "engine/url_resolution.h"

namespace gtrx {
namespace {

// The offer of list place, when the walk will fetch it and a channel can.
std::optional<AheadOffer> OfferOf(RetrievalRun& run, uint32_t place) {
    UrlEntry& entry = *run.retrievalList[place];
    SchemeSlot* slot = SlotOf(run, entry);
    CHost* host = slot ? FindHost(*slot, entry.hostName) : nullptr;
    if (!host || host->failState == HostSkipped) {
        return std::nullopt;
    }
    AheadOffer offer;
    if (!run.network.RequestAhead(run, entry, CacheKind::Document, offer.request)) {
        return std::nullopt;
    }
    TakeRedirectedRobots(run, *host, entry);
    if (host->robotsState == RobotsUnknown) {
        UrlEntry robots;
        if (!TryParseUrl(robots, 0, ResolvedUrlText("/robots.txt", entry.urlText)) ||
            !run.network.RequestAhead(run, robots, CacheKind::Robots, offer.robots)) {
            return std::nullopt;
        }
    } else if (run.network.CheckRobots(*host, entry) != RobotsNone) {
        return std::nullopt;
    }
    offer.place = place;
    offer.entry = entry;
    offer.server = PolitenessServer(entry);
    return offer;
}

// The offer of an inline image of the document at list place, when its
// conversion will fetch it (as RetrieveInlineImage would: not retrieved yet,
// within the bounds, from a host whose robots file is read and allows it and
// whose images do not keep failing) and a channel can.
std::optional<AheadOffer> ImageOfferOf(RetrievalRun& run, uint32_t place, const std::string& url) {
    if (run.imageFiles.count(url) != 0) {
        return std::nullopt;
    }
    AheadOffer offer;
    if (!TryParseUrl(offer.entry, 0, url) || !IsWebScheme(offer.entry.schemeKind) ||
        (run.originHostOnly && !IsKnownServer(run, offer.entry))) {
        return std::nullopt;
    }
    SchemeSlot* slot = SlotOf(run, offer.entry);
    CHost* host = slot ? FindHost(*slot, offer.entry.hostName) : nullptr;
    if (!host || host->failState == HostSkipped ||
        host->imageFailuresInARow >= kImageFailuresBeforeGivingUp ||
        host->robotsState == RobotsUnknown ||
        run.network.CheckRobots(*host, offer.entry) != RobotsNone ||
        !run.network.RequestAhead(run, offer.entry, CacheKind::Document, offer.request)) {
        return std::nullopt;
    }
    offer.place = place;
    offer.server = PolitenessServer(offer.entry);
    return offer;
}

}  // namespace

void StartFetchingAhead(RetrievalRun& run) {
    const JobSettings& settings = *run.settings;
    std::vector<std::unique_ptr<TransferChannel>> channels;
    for (uint32_t i = 1; i < settings.parallel; ++i) {
        std::unique_ptr<TransferChannel> channel = run.network.OpenTransferChannel();
        if (!channel) {
            break;
        }
        // What the workers fetch is kept as it comes, as the walk's own is.
        channels.push_back(run.cache ? run.cache->wrap(std::move(channel)) : std::move(channel));
    }
    if (channels.empty()) {
        return;
    }
    FetchScheduler::Limits limits;
    limits.heldLimit = size_t{kHeldPerTransfer} * settings.parallel;
    limits.connectionsPerServer = settings.connections_per_server;
    run.ahead = std::make_unique<FetchScheduler>(std::move(channels), run.politeness, limits,
                                                 run.output.inlineImageScan());
}

void WalkTo(RetrievalRun& run, uint32_t place) {
    if (run.ahead) {
        run.ahead->advance(place);
        LookAhead(run);
    }
}

void LookAhead(RetrievalRun& run) {
    if (!run.ahead) {
        return;
    }
    FetchScheduler& ahead = *run.ahead;
    if (run.frontEnd.CancelRequested()) {
        ahead.stop();  // nothing more is fetched
        return;
    }
    uint32_t end = std::min(run.urlCount, ahead.walkPlace() + kLookahead);
    for (uint32_t place = ahead.nextOffer(); place < end && run.retrievalList[place]; ++place) {
        if (std::optional<AheadOffer> offer = OfferOf(run, place)) {
            ahead.offer(std::move(*offer));
        } else {
            ahead.pass(place);
        }
    }
    for (FetchScheduler::FoundImages& found : ahead.foundImages()) {
        if (found.place < ahead.walkPlace()) {
            continue;  // converted already
        }
        for (const std::string& url : found.urls) {
            if (std::optional<AheadOffer> offer = ImageOfferOf(run, found.place, url)) {
                ahead.offerImage(std::move(*offer));
            }
        }
    }
    run.frontEnd.SetTransfersInProgress(ahead.transfersInProgress());
}

void StopFetchingAhead(RetrievalRun& run) {
    run.ahead.reset();
    run.frontEnd.SetTransfersInProgress(0);
}

}  // namespace gtrx
