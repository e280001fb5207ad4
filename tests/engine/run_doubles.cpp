/*
 * Scripts and records what a retrieval run deals with, so a test can set answers beforehand and
 * read the event lists afterwards. The network looks up replies by URL or host, moves its own
 * clock instead of sleeping, and reports a silent host through the front-end's hostFailureSeen.
 * The output feeds a document's listed links back into the run through AddUrl, so begin, which
 * stores that run, must come before a conversion that has links.
 */
#include "tests/engine/run_doubles.h"

#include <cerrno>
#include <cstring>

#include "engine/list_building.h"
#include "engine/url_resolution.h"
#include "foundation/error.h"
#include "foundation/field_text.h"

namespace gtrx::test {

int RecordingFrontEnd::ShowMessageBox(const MessageBoxRequest& box) {
    int answer = ButtonOk;
    if (box.buttons == MessageButtons::YesNo) {
        auto found = answers.find(box.text);
        answer = found == answers.end() ? ButtonNo : found->second;
    }
    boxes.push_back({box, answer});
    return answer;
}

void RecordingFrontEnd::UpdateStatusCounters(uint32_t, const std::string*, uint32_t failed,
                                             uint32_t retrieved, uint32_t left, bool finished,
                                             bool started) {
    counters.push_back(std::to_string(failed) + "/" + std::to_string(retrieved) + "/" +
                       std::to_string(left) + (finished ? " finished" : "") +
                       (started ? " started" : ""));
}

bool RecordingFrontEnd::PumpStatusMessages() {
    ++pumps;
    // Zero turns this off. With cancelAtPump 3 the third call sets cancelled, which nothing here
    // resets, so later calls keep returning true.
    if (cancelAtPump != 0 && pumps >= cancelAtPump) {
        cancelled = true;
    }
    return cancelled;
}

bool FakeNetwork::FetchDocument(RetrievalRun&, FetchRecord& record, UrlEntry& entry) {
    events.push_back("fetch " + entry.urlText);
    if (onFetch) {
        onFetch(entry);
    }
    std::memset(&record, 0, sizeof record);
    Document document;
    if (auto found = documents.find(entry.urlText); found != documents.end()) {
        document = found->second;
    }
    frontEnd_.hostFailureSeen = document.hostFailure;
    now += fetchTime;
    // The old count is compared, so only the first fetch of a URL sees 0. With firstReply 503 and
    // reply 200, the first fetch fails with 503 and the second reports 200.
    bool first = fetchCounts_[entry.urlText]++ == 0;
    lastReply_ = first && document.firstReply ? *document.firstReply : document.reply;
    frontEnd_.SetCurrentFetchUrl(nullptr);
    CopyField(record.resultFile, document.resultFile);
    if (entry.schemeKind == SchemeFile) {
        record.callerFlag = 1;
    }
    // A failed fetch leaves record.url empty from the memset, though resultFile and lastReply_ are
    // already set.
    if (!document.fetched || (first && document.firstReply)) {
        return false;
    }
    CopyField(record.url, entry.urlText);
    return true;
}

std::vector<std::string> FakeNetwork::fetchedUrls() const {
    std::vector<std::string> urls;
    for (const std::string& event : events) {
        if (event.starts_with("fetch ")) {
            urls.push_back(event.substr(6));
        }
    }
    return urls;
}

void FakeNetwork::Wait(std::chrono::milliseconds duration) {
    events.push_back("wait " + std::to_string(duration.count()));
    now += duration;
}

void FakeNetwork::HostNotResponding(RetrievalRun&, CHost& host) {
    events.push_back("not responding " + host.name);
}

RobotsFetch FakeNetwork::FetchRobots(RetrievalRun&, FetchRecord& record, UrlEntry& entry) {
    events.push_back("robots " + entry.urlText);
    if (onRobots) {
        onRobots(entry);
    }
    std::memset(&record, 0, sizeof record);
    now += fetchTime;
    lastReply_ = {};
    auto answer = robotsAnswers.find(entry.hostName);
    // Only an entry that is false means silence; a host that is absent or true goes on to
    // robotsFetches for its outcome.
    frontEnd_.hostFailureSeen = answer != robotsAnswers.end() && !answer->second;
    if (frontEnd_.hostFailureSeen) {
        return RobotsFetch::Unreachable;
    }
    auto found = robotsFetches.find(entry.hostName);
    return found == robotsFetches.end() ? RobotsFetch::Fetched : found->second;
}

void FakeNetwork::ParseRobots(RetrievalRun&, FetchRecord&, CHost& host) {
    auto found = robots.find(host.name);
    host.robotsState = found == robots.end() ? RobotsNone : found->second;
    auto delay = crawlDelays.find(host.name);
    host.robots.crawlDelayMs = delay == crawlDelays.end() ? 0 : delay->second;
}

RobotsState FakeNetwork::CheckRobots(const CHost& host, const UrlEntry& entry) {
    // Verdicts count only while the host's state is RobotsRules; under another state the URL gets
    // that state and its verdict is ignored.
    if (host.robotsState == RobotsRules) {
        auto found = verdicts.find(entry.urlText);
        return found == verdicts.end() ? RobotsNone : found->second;
    }
    return host.robotsState;
}

bool FakeOutput::begin(const JobSettings&, RetrievalRun& runToConvert) {
    events.push_back("begin");
    run = &runToConvert;
    return opens;
}

bool FakeOutput::convertDocument(uint8_t level, bool* deleteInputOut, uint32_t* outputSizeOut,
                                 uint32_t urlId, const FetchRecord* fetch) {
    std::string url(FieldText(fetch->url));
    events.push_back("convert " + std::to_string(urlId) + " " + url);
    if (deleteInputOut) {
        *deleteInputOut = deletesInput;
    }
    // Links are added before the failure checks below, so a document that fails to convert has
    // still listed them. A link that ResolveUrl refuses is skipped without losing the others.
    for (const std::string& link : links[url]) {
        auto entry = std::make_unique<UrlEntry>();
        try {
            ResolveUrl(*entry, static_cast<uint8_t>(level + 1), link, url);
        } catch (const Error&) {
            continue;
        }
        if (run->settings->expansion) {
            AddUrl(*run, nullptr, entry);
        }
    }
    if (url == diskFullAt) {
        failure.emplace(ErrorKind::FileWrite, ENOSPC, "/dest.vff");
    }
    auto found = converts.find(url);
    // A failure once set is not cleared here, so later conversions fail too, while a false in
    // converts affects its own URL only.
    if (failure || (found != converts.end() && !found->second)) {
        return false;
    }
    auto emptyFound = emptyDocuments.find(url);
    empty = emptyFound != emptyDocuments.end() ? emptyFound->second : EmptyDocument::None;
    if (empty != EmptyDocument::None) {
        return true;
    }
    // The size reported is the running total: with documentSize 100, the third document that
    // writes something reports 300. Empty ones returned above, leaving outputSizeOut untouched.
    size += documentSize;
    if (outputSizeOut) {
        *outputSizeOut = size;
    }
    return true;
}

void FakeOutput::end() {
    events.push_back("end");
    // An earlier failure, such as the full disk, is kept rather than replaced.
    if (closingFails && !failure) {
        failure.emplace(ErrorKind::FileWrite, EIO, "/dest.vff");
    }
}

void FakeOutput::discard() {
    events.push_back("discard");
}

RunFixture::RunFixture(const JobSettings& runSettings) : settings(runSettings) {
    // The three doubles are already constructed when the body runs. The run is declared after
    // them, so it is also destroyed first, while its references still hold.
    run = CreateRun(frontEnd, network, output);
}

void RunFixture::start(std::string_view projectFileName, std::string_view startUrl) {
    try {
        if (InitRun(*run, settings).ok()) {
            StartRun(*run, projectFileName, startUrl);
        }
    } catch (const Error&) {
    }
}

JobSettings TestSettings(const std::string& destination) {
    JobSettings settings;
    settings.seconds = 0;
    settings.destination = destination;
    settings.email = "tester@example.org";
    settings.cache = 0;  // the fake network passes nothing through a cache
    return settings;
}

}  // namespace gtrx::test
