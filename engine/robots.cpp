#include "engine/robots.h"

#include <unistd.h>

#include <string>

#include "engine/fetch_scheduler.h"
#include "engine/polite_fetch.h"
#include "engine/retrieval_run.h"
#include "engine/run_messages.h"
#include "engine/service_ports.h"
#include "engine/url_resolution.h"
#include "foundation/error.h"
#include "foundation/field_text.h"

namespace gtrx {
namespace {

// The redirections of a robots file followed; after them it counts as
// missing.
constexpr int kMaxRobotsRedirections = 5;

std::string ReadFileStart(File& file, const std::string& path, size_t limit) {
    file.open(path, File::Mode::Read);
    std::string bytes(std::min<uint64_t>(file.size(), limit), '\0');
    size_t filled = 0;
    while (filled < bytes.size()) {
        size_t count = file.read(bytes.data() + filled, bytes.size() - filled);
        if (count == 0) {
            break;
        }
        filled += count;
    }
    bytes.resize(filled);
    file.close();
    return bytes;
}

// The robots file robots, following its redirections (to http or https,
// anywhere) as far as kMaxRobotsRedirections; the transfer shown as that of
// asking, the URL that needs it.
RobotsFetch FetchRobotsFile(RetrievalRun& run, FetchRecord& record, UrlEntry& robots,
                            const std::string& asking) {
    for (int hop = 0;; ++hop) {
        RobotsFetch outcome = RobotsFetch::Missing;
        FetchPolitely(run, robots, CacheKind::Robots, [&] {
            run.frontEnd.SetCurrentFetchUrl(&asking);
            outcome = run.network.FetchRobots(run, record, robots);
            return outcome == RobotsFetch::Fetched;
        });
        HttpReply reply = run.network.LastHttpReply();
        UrlEntry target;
        if (outcome != RobotsFetch::Missing || !reply.redirects() ||
            hop == kMaxRobotsRedirections || reply.location.empty() ||
            !TryResolveUrl(target, 0, reply.location, robots.urlText) ||
            !IsWebScheme(target.schemeKind) || OnAnotherServicesPort(target)) {
            return outcome;
        }
        robots = std::move(target);
    }
}

// What host learns from the fetch of its robots file, which ended at robots:
// as LearnRobots says.
bool ReadRobotsOutcome(RetrievalRun& run, FetchRecord& record, RobotsFetch outcome, CHost& host,
                       const UrlEntry& entry, const UrlEntry& robots) {
    switch (outcome) {
        case RobotsFetch::Fetched:
            run.network.ParseRobots(run, record, host);
            run.politeness.setCrawlDelay(PolitenessServer(entry),
                                         std::chrono::milliseconds(host.robots.crawlDelayMs));
            break;
        case RobotsFetch::Missing:
            host.robotsState = RobotsNone;
            break;
        case RobotsFetch::Unreachable:
            host.robotsState = RobotsUnreachable;
            ReportRunMessage(run, false, IdRobotsUnreadable, {robots.urlText});
            break;
    }
    return outcome != RobotsFetch::Unreachable || !run.frontEnd.HostFailureSeen();
}

// host takes what reader read from host's own robots file, robots, which
// reader's robots file redirected to (an unreadable one was logged then).
void TakeRobotsOf(RetrievalRun& run, const CHost& reader, CHost& host, const UrlEntry& robots) {
    WithMemoryErrors([&] {
        host.robots = reader.robots;
        host.sitemaps = reader.sitemaps;
    });
    host.robotsState = reader.robotsState;
    run.politeness.setCrawlDelay(PolitenessServer(robots),
                                 std::chrono::milliseconds(host.robots.crawlDelayMs));
    if (run.ahead && !run.frontEnd.CancelRequested()) {
        run.ahead->robotsKnown(robots.urlText, host);
    }
}

// When robots, where reader's robots file (that of entry's server) was
// found, is the robots file of another server on the same host name (the
// https server of an http one), that server takes what reader read: at once
// when the run knows the server, else when it is first looked at
// (TakeRedirectedRobots).
void ShareRedirectedRobots(RetrievalRun& run, const CHost& reader, const UrlEntry& entry,
                           const UrlEntry& robots) {
    if (HostWithoutPort(robots) != HostWithoutPort(entry) ||
        ResolvedUrlText("/robots.txt", robots.urlText) != robots.urlText) {
        return;
    }
    WithMemoryErrors([&] { run.redirectedRobots.emplace(robots.urlText, &reader); });
    SchemeSlot* slot = SlotOf(run, robots);
    if (CHost* server = slot ? FindHost(*slot, robots.hostName) : nullptr) {
        TakeRedirectedRobots(run, *server, robots);
    }
}

}  // namespace

void ParseRobotsText(std::string_view text, CHost& host) {
    RobotsFile file = ReadRobotsFile(text, kAgentName);
    host.robots = std::move(file.group);
    host.sitemaps = std::move(file.sitemaps);
    host.robotsState = host.robots.rules.empty()           ? RobotsNone
                       : RobotsDenyEverything(host.robots) ? RobotsDenyAll
                                                           : RobotsRules;
}

bool LearnRobots(RetrievalRun& run, CHost& host, UrlEntry& entry) {
    if (host.robotsState != RobotsUnknown) {
        return true;
    }
    if (TakeRedirectedRobots(run, host, entry)) {
        return true;
    }
    UrlEntry robots;
    ResolveUrl(robots, 0, "/robots.txt", entry.urlText);
    const std::string file = robots.urlText;
    FetchRecord record{};
    RobotsFetch outcome = FetchRobotsFile(run, record, robots, entry.urlText);
    bool foundThere = robots.urlText != file && !run.network.LastHttpReply().redirects();
    bool answered = ReadRobotsOutcome(run, record, outcome, host, entry, robots);
    if (run.ahead && !run.frontEnd.CancelRequested()) {
        run.ahead->robotsKnown(file, host);
    }
    if (foundThere) {
        ShareRedirectedRobots(run, host, entry, robots);
    }
    return answered;
}

bool TakeRedirectedRobots(RetrievalRun& run, CHost& host, const UrlEntry& entry) {
    if (host.robotsState != RobotsUnknown || run.redirectedRobots.empty()) {
        return false;
    }
    UrlEntry robots;
    if (!TryResolveUrl(robots, 0, "/robots.txt", entry.urlText)) {
        return false;
    }
    auto read = run.redirectedRobots.find(robots.urlText);
    if (read == run.redirectedRobots.end()) {
        return false;
    }
    TakeRobotsOf(run, *read->second, host, robots);
    return true;
}

void ParseRobots(RetrievalRun& run, FetchRecord& record, CHost& host) {
    std::string path(FieldText(record.resultFile));
    host.robotsState = RobotsNone;
    if (path.empty()) {
        return;
    }
    std::string text;
    try {
        text = WithMemoryErrors(
            [&] { return ReadFileStart(run.inputFile, path, kMaxRobotsFileBytes); });
    } catch (const Error&) {
        try {
            run.inputFile.close();
        } catch (const Error&) {
        }
    }
    if (record.callerFlag == 0) {
        unlink(path.c_str());
    }
    ParseRobotsText(text, host);
}

RobotsState CheckRobots(const CHost& host, const UrlEntry& entry) {
    if (host.robotsState != RobotsRules) {
        return host.robotsState;
    }
    std::string_view url = entry.urlText;
    size_t pathStart = UrlPathStart(url);
    std::string_view path = pathStart == url.size() ? std::string_view("/") : url.substr(pathStart);
    if (path == "/robots.txt" || RobotsAllow(host.robots, path)) {
        return RobotsNone;
    }
    return RobotsRules;
}

}  // namespace gtrx
