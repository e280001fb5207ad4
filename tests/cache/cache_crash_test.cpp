// A run killed (SIGKILL) while it stores documents leaves a cache that opens
// cleanly and holds, whole, every document stored before the kill.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "cache/fetch_cache.h"
#include "tests/cache/cache_fixtures.h"

namespace gtrx::test {
namespace {

constexpr char kDestination[] = "/out/site.vff";
constexpr char kStart[] = "--url http://127.0.0.1/";
constexpr int kDocuments = 100000;  // more than a child gets through before its kill

std::string Url(int n) {
    return "http://h/" + std::to_string(n) + ".html";
}

// Sizes from 1 KB to about 200 KB, so that kills land in small and in long
// transactions; half of each body compresses.
std::string Body(int n) {
    size_t size = 1000 + (static_cast<size_t>(n) * 7919) % 200000;
    std::string body = RandomBody(size / 2, static_cast<uint32_t>(n));
    body += std::string(size - body.size(), static_cast<char>('a' + n % 26));
    return body;
}

// The child: stores documents one after another and writes the number of
// each one stored to report (-1 once the run has begun) until it is killed.
[[noreturn]] void StoreUntilKilled(const std::string& path, int report) {
    FetchCache::Opened opened = FetchCache::Open(path, kDestination, kNoLimit);
    if (!opened.cache || !opened.cache->beginRun(kStart).ok()) {
        _exit(2);
    }
    for (int n = -1; n < kDocuments; ++n) {
        if (n >= 0 && !opened.cache->store(Response(Url(n), n), Body(n)).ok()) {
            _exit(3);
        }
        if (write(report, &n, sizeof n) != sizeof n) {
            _exit(4);
        }
    }
    _exit(0);
}

// Starts the child and kills it once it reported stored (-1: as soon as it
// began its run) and then delayUs more microseconds passed. The last number
// it reported.
int KillWhileStoring(const std::string& path, int stored, int delayUs) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "no pipe";
        return -2;
    }
    pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        StoreUntilKilled(path, pipeEnds[1]);
    }
    close(pipeEnds[1]);
    int reported = -2;
    int n = 0;
    while (reported < stored && read(pipeEnds[0], &n, sizeof n) == sizeof n) {
        reported = n;
    }
    usleep(delayUs);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    while (read(pipeEnds[0], &n, sizeof n) == sizeof n) {  // what it wrote before dying
        reported = n;
    }
    close(pipeEnds[0]);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;
    return reported;
}

TEST(CacheCrashTest, AKilledRunLeavesEveryStoredDocumentWhole) {
    struct Kill {
        int stored;  // documents the child reported before the kill (-1: none yet)
        int delayUs;
    };
    const Kill kills[] = {{-1, 0},  {-1, 3000}, {0, 0},     {2, 700},    {5, 0},
                          {9, 150}, {14, 2500}, {20, 9000}, {31, 40000}, {45, 400}};
    for (const Kill& k : kills) {
        SCOPED_TRACE("killed after " + std::to_string(k.stored) + " and " +
                     std::to_string(k.delayUs) + " us");
        TempDir dir;
        std::string path = dir.file("site.vff.cache");
        int reported = KillWhileStoring(path, k.stored, k.delayUs);
        ASSERT_GE(reported, k.stored);

        std::unique_ptr<FetchCache> cache = OpenClean(path, kDestination);
        ASSERT_TRUE(cache);
        ASSERT_TRUE(cache->lastRun());
        EXPECT_FALSE(cache->lastRun()->finished);
        ASSERT_TRUE(cache->resumeRun(kStart).ok());
        // The documents kept are those before the kill, without a gap: all it
        // reported, and perhaps the one it stored but had not yet reported.
        int kept = 0;
        CachedResponse found;
        while (cache->find(CacheKind::Document, Url(kept), &found).ok()) {
            ASSERT_TRUE(found.fetchedThisRun);
            ASSERT_TRUE(BodyOf(*cache, Url(kept)) == Body(kept)) << kept;
            ++kept;
        }
        EXPECT_GE(kept, reported + 1);
        EXPECT_LE(kept, reported + 2);
        for (int n = kept + 1; n < kept + 3; ++n) {
            EXPECT_EQ(cache->find(CacheKind::Document, Url(n), &found).code(),
                      CacheStatus::Code::NotFound);
        }
    }
}

}  // namespace
}  // namespace gtrx::test
