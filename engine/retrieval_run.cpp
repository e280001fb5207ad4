#include "engine/retrieval_run.h"

#include <cerrno>
#include <fstream>

#include "engine/fetch_scheduler.h"
#include "engine/list_building.h"
#include "engine/project_file.h"
#include "engine/run_cache.h"
#include "engine/run_cache_opening.h"
#include "engine/run_messages.h"

namespace gtrx {
namespace {

// Beyond this a cookies file holds nothing a run would send.
constexpr size_t kMaxCookiesFileBytes = 16 * 1024 * 1024;

void WriteLogHeader(RetrievalRun& run) {
    AppendLogLine(run, " ");
    ReportRunMessage(run, false, IdLogTitle);
    AppendLogLine(run, " ");
    ReportRunMessage(run, false, IdStarLine);
    AppendLogLine(run, " ");
    ReportRunMessage(run, false, IdBuildingList);
    AppendLogLine(run, " ");
}

// Lists the project file's URLs. A failure is reported, and returned unless
// it is a cancel (the main loop sees the cancel and stops at once).
Status ListProjectFile(RetrievalRun& run, std::string_view projectFileName) {
    try {
        WithMemoryErrors([&] {
            run.inputFile.open(std::string(projectFileName), File::Mode::Read);
            ReadProjectFile(run);
        });
    } catch (const Error& e) {
        if (e.kind() == ErrorKind::Cancelled) {
            return {};
        }
        bool noName = e.kind() == ErrorKind::OutOfMemory;
        ReportErrorKind(run, noName ? std::string_view() : projectFileName, e.kind(),
                        e.systemError());
        return e.status();
    }
    return {};
}

// A pattern that is no regular expression is reported and returned.
Status SetScope(RetrievalRun& run, const JobSettings& settings) {
    for (const std::string* patterns : {&settings.include, &settings.exclude}) {
        if (std::optional<std::string> error = RunScope::PatternError(*patterns)) {
            ReportRunMessage(run, true, IdPatternError, {*error});
            return Status(ErrorKind::InvalidUrl);
        }
    }
    run.scope.setPatterns(settings.include, settings.exclude);
    run.scope.setNoParent(settings.no_parent != 0);
    return {};
}

// A cookies file that cannot be read is reported and returned.
Status ReadCookies(RetrievalRun& run, const std::string& path) {
    if (path.empty()) {
        return {};
    }
    std::ifstream file(path, std::ios::binary);
    std::string text(kMaxCookiesFileBytes, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (file.bad() || (!file.eof() && !file)) {
        int systemError = errno;
        ReportErrorKind(run, path, ErrorKind::FileOpen, systemError);
        return Status(ErrorKind::FileOpen, systemError, path);
    }
    text.resize(static_cast<size_t>(file.gcount()));
    run.cookies = CookieJar::Read(text);
    return {};
}

}  // namespace

RetrievalRun::RetrievalRun(FrontEnd& frontEnd, RunNetwork& network, RunOutput& output)
    : frontEnd(frontEnd), network(network), output(output) {}

RetrievalRun::~RetrievalRun() = default;

std::unique_ptr<RetrievalRun> CreateRun(FrontEnd& frontEnd, RunNetwork& network,
                                        RunOutput& output) {
    return std::make_unique<RetrievalRun>(frontEnd, network, output);
}

Status InitRun(RetrievalRun& run, const JobSettings& settings) {
    run.settings = &settings;
    run.maxDocs = settings.max_docs;
    run.maxOutputKB = settings.max_output_size;
    run.originHostOnly = settings.origin_host_only;
    run.politeness.setPause(std::chrono::seconds(settings.seconds));
    try {
        run.retrievalList.assign(run.maxDocs, nullptr);
        run.urlIndex = std::make_unique<UrlIndex>(run.maxDocs);
        run.imageFiles.reserve(2 * size_t{run.maxDocs});
    } catch (const std::bad_alloc&) {
        run.retrievalList.clear();
        run.urlIndex.reset();
        run.imageFiles.clear();
        ReportErrorKind(run, {}, ErrorKind::OutOfMemory);
        return Status(ErrorKind::OutOfMemory);
    }
    if (!settings.http_proxy.empty()) {
        run.slots[SchemeHttp].proxy = &settings.http_proxy;
        run.slots[SchemeHttps].proxy = &settings.http_proxy;  // through a tunnel
    }
    if (!settings.logfile.empty()) {
        try {
            run.log.open(settings.logfile);
        } catch (const Error& e) {
            ReportErrorKind(run, settings.logfile, e.kind(), e.systemError());
        }
    }
    if (Status scoped = SetScope(run, settings); !scoped.ok()) {
        return scoped;
    }
    return ReadCookies(run, settings.cookies);
}

void StartRun(RetrievalRun& run, std::string_view projectFileName, std::string_view startUrlText) {
    WriteLogHeader(run);
    if (!OpenRunCache(run, projectFileName, startUrlText)) {
        return;
    }
    run.buildingList = 1;
    run.refusals.beginDocument(projectFileName.empty() ? startUrlText : projectFileName);
    if (!projectFileName.empty()) {
        if (!ListProjectFile(run, projectFileName).ok()) {
            return;
        }
    } else if (!BuildStartList(run, startUrlText)) {
        return;
    }
    run.refusals.endDocument(run);
    run.frontEnd.UpdateStatusCounters(0, nullptr, 0, 0, run.urlCount, false, true);
    run.buildingList = 0;
    RunMainLoop(run);
}

void DestroyRun(std::unique_ptr<RetrievalRun> run) {
    run.reset();
}

void RecordFailure(CHost& host, UrlEntry& entry) {
    try {
        // Only the pointer is kept, so entry must outlive its place in failedUrls.
        host.failedUrls.push_back(&entry);
    } catch (const std::bad_alloc&) {
        // Only the project file of failed URLs misses it.
    }
}

SchemeSlot* SlotOf(RetrievalRun& run, const UrlEntry& entry) {
    return entry.schemeKind < kSchemeSlotCount ? &run.slots[entry.schemeKind] : nullptr;
}

bool IsKnownServer(RetrievalRun& run, const UrlEntry& entry) {
    SchemeSlot* slot = SlotOf(run, entry);
    if (!slot) {
        return false;
    }
    if (FindHost(*slot, entry.hostName)) {
        return true;
    }
    if (!IsWebScheme(entry.schemeKind)) {
        return false;
    }
    // An https entry whose host is only in the http slot is thus known, and the reverse.
    SchemeKind other = entry.schemeKind == SchemeHttp ? SchemeHttps : SchemeHttp;
    return FindHost(run.slots[other], entry.hostName) != nullptr;
}

UrlId FindUrlNumber(RetrievalRun& run, const UrlEntry& entry) {
    UrlEntry* listed = run.urlIndex ? run.urlIndex->find(entry) : nullptr;
    // 0 can stand for "not listed" because list numbers start at 1.
    return listed ? listed->number : 0;
}

}  // namespace gtrx
