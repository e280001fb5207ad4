// What the cache tests share: responses, bodies and a cache in a fresh folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "cache/fetch_cache.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {

inline constexpr uint64_t kNoLimit = uint64_t{1} << 40;

// A 200 response for url fetched at fetchedAt, with validators.
inline CachedResponse Response(const std::string& url, int64_t fetchedAt = 1000) {
    CachedResponse response;
    response.url = url;
    response.finalUrl = url;
    response.status = 200;
    response.etag = "\"e-" + std::to_string(fetchedAt) + "\"";
    response.lastModified = "Tue, 02 Jan 2024 10:00:00 GMT";
    response.contentType = "text/html";
    response.charset = "utf-8";
    response.fetchedAt = fetchedAt;
    return response;
}

// Bytes that do not compress, the same for the same seed.
inline std::string RandomBody(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::string body(size, '\0');
    for (char& c : body) {
        c = static_cast<char>(random());
    }
    return body;
}

// The cache at path for destination, which must open without a notice.
inline std::unique_ptr<FetchCache> OpenClean(const std::string& path,
                                             const std::string& destination,
                                             uint64_t limit = kNoLimit) {
    FetchCache::Opened opened = FetchCache::Open(path, destination, limit);
    EXPECT_EQ(opened.status.code(), CacheStatus::Code::Ok) << opened.status.message();
    return std::move(opened.cache);
}

// The body of the entry of url, or "<code>" when it cannot be had.
inline std::string BodyOf(FetchCache& cache, const std::string& url,
                          CacheKind kind = CacheKind::Document) {
    std::string body;
    CacheStatus status = cache.body(kind, url, &body);
    return status.ok() ? body : "<" + std::to_string(static_cast<int>(status.code())) + ">";
}

}  // namespace gtrx::test
