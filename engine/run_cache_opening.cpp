/*
 * Ties a retrieval run to the cache of its destination by comparing texts. GatherText writes a
 * run's start and settings into one string, which the cache is given when a run begins;
 * UnfinishedUpdate builds that string again for both kinds of run and looks for an exact match.
 * OpenRunCache resumes or begins a run on that answer and passes the opened cache to run.cache,
 * while HoldsUnfinishedRun gives only the answer. Both make the destination absolute first, so
 * they look in the same cache.
 */
#include "engine/run_cache_opening.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "cache/fetch_cache.h"
#include "engine/retrieval_run.h"
#include "engine/run_cache.h"
#include "engine/run_messages.h"

namespace gtrx {
namespace {

using Code = CacheStatus::Code;

// A file as the cache knows it: absolute, so that the same flat file named
// from another folder is the same destination.
std::string AbsolutePath(const std::string& destination) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(destination, error);
    // Normalising works on the text alone: from /home/u, "x/../a.txt" becomes "/home/u/a.txt", and
    // links are not followed. On an error the name is used as given.
    return error ? destination : absolute.lexically_normal().string();
}

// The project file's contents, summed up: its size and CRC-32.
std::string ContentsSum(std::string_view path) {
    std::ifstream file{std::string(path), std::ios::binary};
    uLong crc = crc32(0L, Z_NULL, 0);
    uint64_t size = 0;
    char buffer[65536];
    // A short last block makes read fail while gcount still tells its bytes: 70000 bytes come as
    // 65536 and then 4464. A file that cannot be opened sums up as "0 0", just as an empty one.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(file.gcount()));
        size += static_cast<uint64_t>(file.gcount());
    }
    return std::to_string(size) + " " + std::to_string(crc);
}

// The gather of the cache's unfinished run, when it is this one: whether it
// updates.
std::optional<bool> UnfinishedUpdate(FetchCache& cache, const JobSettings& settings,
                                     std::string_view projectFileName,
                                     std::string_view startUrlText) {
    std::optional<CachedRun> last = cache.lastRun();
    if (!last || last->finished) {
        return std::nullopt;
    }
    // The kind of run is part of the text, so both are tried; the match tells which kind to go on
    // with, whatever settings.update says.
    for (bool update : {false, true}) {
        if (last->start == GatherText(settings, projectFileName, startUrlText, update)) {
            return update;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string GatherText(const JobSettings& settings, std::string_view projectFileName,
                       std::string_view startUrlText, bool update) {
    std::string text = update ? "update\n" : "gather\n";
    if (!projectFileName.empty()) {
        text += "project " + AbsolutePath(std::string(projectFileName)) + " " +
                ContentsSum(projectFileName) + "\n";
    } else {
        text += "url " + std::string(startUrlText) + "\n";
    }
    // max_age is not among these, so a run can be resumed with a different one. Changing the order
    // or the separators would keep texts stored earlier from matching.
    for (uint32_t number : {settings.expansion, settings.image_links, settings.get_inline_images,
                            settings.origin_host_only, uint32_t{settings.depth},
                            settings.max_output_size, settings.max_docs, settings.no_parent,
                            settings.sitemap, settings.ascii_fallback, settings.cache_private}) {
        text += std::to_string(number) + " ";
    }
    // The length before each text marks where it ends, so characters moved from include to exclude
    // give another text: "ab" and "" are written as "2 ab" and "0 ", each on a line of its own.
    for (const std::string* lines :
         {&settings.include, &settings.exclude, &settings.deffile, &settings.browser}) {
        text += "\n" + std::to_string(lines->size()) + " " + *lines;
    }
    return text;
}

bool OpenRunCache(RetrievalRun& run, std::string_view projectFileName,
                  std::string_view startUrlText) {
    const JobSettings& settings = *run.settings;
    if (settings.cache == 0) {
        return true;
    }
    std::string destination = AbsolutePath(settings.destination);
    std::string path = CachePathFor(destination);
    uint64_t limit = CacheByteLimit(settings);
    // opened owns the cache until the last step moves it into the run, so each earlier return also
    // lets go of it.
    FetchCache::Opened opened = FetchCache::Open(path, destination, limit);
    if (!opened.cache) {
        if (opened.status.code() == Code::InUse && (settings.update || settings.resume)) {
            ReportRunMessage(run, true, IdCacheInUse, {opened.status.message()});
            return false;
        }
        ReportRunMessage(run, true, IdCacheNotUsed, {opened.status.message()});
        return true;
    }
    if (!opened.status.ok()) {
        ReportRunMessage(run, true, IdCacheSetAside, {opened.status.message()});
    }
    FetchCache& cache = *opened.cache;
    RunCache::Policy policy;
    policy.keepPrivate = settings.cache_private != 0;
    policy.maxAgeSeconds = settings.max_age;
    policy.update = settings.update != 0;
    CacheStatus begun;
    std::optional<bool> unfinished;
    if (settings.resume) {
        unfinished = UnfinishedUpdate(cache, settings, projectFileName, startUrlText);
    }
    if (unfinished) {
        // The unfinished run's kind wins over settings.update: with update 0 and an unfinished
        // update, policy.update becomes true.
        policy.update = *unfinished;
        policy.resumed = true;
        begun = cache.resumeRun(GatherText(settings, projectFileName, startUrlText, *unfinished));
        ReportRunMessage(run, false, IdResuming, {path});
    } else {
        if (settings.resume) {
            ReportRunMessage(run, true,
                             policy.update ? IdNothingToResumeUpdating : IdNothingToResumeGathering,
                             {path});
        }
        begun = cache.beginRun(GatherText(settings, projectFileName, startUrlText, policy.update));
    }
    if (!begun.ok()) {
        ReportRunMessage(run, true, IdCacheNotUsed, {begun.message()});
        return true;
    }
    run.cache = std::make_unique<RunCache>(std::move(opened.cache), policy, limit);
    return true;
}

bool HoldsUnfinishedRun(const JobSettings& settings, std::string_view projectFileName,
                        std::string_view startUrlText) {
    if (settings.cache == 0) {
        return false;
    }
    std::string destination = AbsolutePath(settings.destination);
    // The cache is let go on return, with no run begun or resumed in it. One that cannot be opened
    // counts as holding nothing.
    std::unique_ptr<FetchCache> cache =
        FetchCache::Open(CachePathFor(destination), destination, CacheByteLimit(settings)).cache;
    return cache && UnfinishedUpdate(*cache, settings, projectFileName, startUrlText).has_value();
}

}  // namespace gtrx
