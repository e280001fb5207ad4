/*
 * Runs FetchCache against real files and checks what it keeps, replaces, evicts and forgets. The
 * fixture opens a cache in a fresh folder; a test begins or resumes a run before it stores, then
 * reads back the fields with find and the body with BodyOf, often after reopening the file.
 * Several tests span more than one run, because the run an entry was last fetched in decides
 * whether it counts as current, is listed as left behind or may be evicted.
 */
#include "cache/fetch_cache.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "cache/body_compression.h"
#include "tests/cache/cache_fixtures.h"

namespace gtrx::test {
namespace {

using Code = CacheStatus::Code;

constexpr char kDestination[] = "/out/site.vff";
constexpr char kStart[] = "--url http://127.0.0.1/index.html";

class FetchCacheTest : public ::testing::Test {
  protected:
    std::unique_ptr<FetchCache> Reopen(uint64_t limit = kNoLimit) {
        // The file admits one holder at a time, so the old cache has to close before the open.
        // cache_ stays null unless the caller assigns the result to it.
        cache_.reset();
        return OpenClean(path_, kDestination, limit);
    }

    // The order of these members matters: path_ is made from dir_ and cache_ from path_, and in
    // destruction the cache closes before its folder goes.
    TempDir dir_;
    std::string path_ = dir_.file("site.vff.cache");
    std::unique_ptr<FetchCache> cache_ = OpenClean(path_, kDestination);
};

// Leaves out bodySize and fetchedThisRun, which come from the cache and not from the response that
// was stored; the tests check them on their own.
void ExpectSameResponse(const CachedResponse& found, const CachedResponse& stored) {
    EXPECT_EQ(found.kind, stored.kind);
    EXPECT_EQ(found.url, stored.url);
    EXPECT_EQ(found.finalUrl, stored.finalUrl);
    EXPECT_EQ(found.status, stored.status);
    EXPECT_EQ(found.location, stored.location);
    EXPECT_EQ(found.nativeFileName, stored.nativeFileName);
    EXPECT_EQ(found.etag, stored.etag);
    EXPECT_EQ(found.lastModified, stored.lastModified);
    EXPECT_EQ(found.sourceSize, stored.sourceSize);
    EXPECT_EQ(found.contentType, stored.contentType);
    EXPECT_EQ(found.charset, stored.charset);
    EXPECT_EQ(found.fetchedAt, stored.fetchedAt);
    EXPECT_EQ(found.verdict, stored.verdict);
}

TEST(CachePathTest, AddsToTheWholeName) {
    // The suffix is added and no extension replaced, so site.vff and site in one folder get
    // different caches.
    EXPECT_EQ(CachePathFor("/out/site.vff"), "/out/site.vff.cache");
    EXPECT_EQ(CachePathFor("/out/site"), "/out/site.cache");
}

TEST_F(FetchCacheTest, KeepsEveryFieldAndTheBodyAcrossReopening) {
    struct Case {
        CachedResponse response;
        std::string body;
    };
    std::vector<Case> cases;
    cases.push_back({Response("http://h/a.html"), "<html><p>caf\xc3\xa9</p></html>"});
    {
        CachedResponse redirected = Response("http://h/old");
        redirected.finalUrl = "https://h/new/";
        redirected.nativeFileName = "new";
        redirected.sourceSize = 1234;
        redirected.verdict = 3;
        cases.push_back({redirected, RandomBody(70000, 1)});  // spans many pages
    }
    {
        CachedResponse missing = Response("http://h/gone.html");
        missing.status = 404;
        // Empty fields have to come back as empty strings.
        missing.etag = missing.lastModified = missing.charset = "";
        cases.push_back({missing, ""});
    }
    {
        CachedResponse moved = Response("http://h/moved");
        moved.status = 301;
        moved.location = "/elsewhere/";
        cases.push_back({moved, ""});
    }
    {
        // URLs are bytes, not necessarily UTF-8; bodies may hold NULs.
        CachedResponse odd = Response(std::string("http://h/\xff\xfe a", 13));
        // The explicit length of 4 keeps both NULs; read as a C string, the body would end after
        // its first byte.
        cases.push_back({odd, std::string("a\0b\0", 4)});
    }
    {
        // A robots file is kept apart from a document of the same URL.
        CachedResponse robots = Response("http://h/a.html");
        robots.kind = CacheKind::Robots;
        cases.push_back({robots, "User-agent: *\nDisallow: /private\n"});
    }
    ASSERT_TRUE(cache_->beginRun(kStart).ok());
    // All cases are stored before one is read back, so the robots file would overwrite the first
    // document if the kind were not part of the key.
    for (const Case& c : cases) {
        ASSERT_TRUE(cache_->store(c.response, c.body).ok()) << c.response.url;
    }
    cache_ = Reopen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.response.url);
        CachedResponse found;
        ASSERT_TRUE(cache_->find(c.response.kind, c.response.url, &found).ok());
        ExpectSameResponse(found, c.response);
        EXPECT_EQ(found.bodySize, c.body.size());
        EXPECT_TRUE(BodyOf(*cache_, c.response.url, c.response.kind) == c.body);
    }
    CachedResponse none;
    // Lookups are exact: neither a URL one letter shorter nor one that differs in case finds the
    // entry of a.html.
    EXPECT_EQ(cache_->find(CacheKind::Document, "http://h/a.htm", &none).code(), Code::NotFound);
    EXPECT_EQ(BodyOf(*cache_, "http://h/A.html"), "<1>");  // NotFound
}

TEST_F(FetchCacheTest, StoringAgainReplacesTheEntry) {
    ASSERT_TRUE(cache_->beginRun(kStart).ok());
    ASSERT_TRUE(cache_->store(Response("http://h/a", 1), RandomBody(5000, 1)).ok());
    // Both bodies are 5000 incompressible bytes and the two responses have fields of equal length,
    // so an unchanged total means that the bytes of the replaced entry were taken off.
    uint64_t once = cache_->storedBytes();
    ASSERT_TRUE(cache_->store(Response("http://h/a", 2), RandomBody(5000, 2)).ok());
    EXPECT_EQ(cache_->storedBytes(), once);
    CachedResponse found;
    ASSERT_TRUE(cache_->find(CacheKind::Document, "http://h/a", &found).ok());
    EXPECT_EQ(found.fetchedAt, 2);
    EXPECT_TRUE(BodyOf(*cache_, "http://h/a") == RandomBody(5000, 2));
}

TEST_F(FetchCacheTest, MarkupIsKeptCompressed) {
    std::string page;
    // Rows that differ in their number alone, much as a generated index page repeats its markup.
    for (int i = 0; page.size() < 200000; ++i) {
        page += "<tr><td class=\"name\"><a href=\"lib/module" + std::to_string(i) +
                ".html\">module " + std::to_string(i) +
                "</a></td><td>Reads and writes.</td></tr>\n";
    }
    ASSERT_TRUE(cache_->beginRun(kStart).ok());
    ASSERT_TRUE(cache_->store(Response("http://h/index.html"), page).ok());
    // storedBytes counts what is kept and not the original size: a page of just over 200,000 bytes
    // has to fit in about 40,000.
    EXPECT_LT(cache_->storedBytes(), page.size() / 5);
    EXPECT_TRUE(BodyOf(*cache_, "http://h/index.html") == page);
}

// What a resumed run finds: the entries of the run that was cut short, and
// only those, count as fetched by it.
TEST_F(FetchCacheTest, RunsSayWhichEntriesTheRunGoingOnFetched) {
    CachedResponse found;
    EXPECT_FALSE(cache_->lastRun());
    // A new file has no run, so nothing can be stored or finished, and there is nothing to resume.
    EXPECT_EQ(cache_->store(Response("http://h/a"), "a").code(), Code::NoRun);
    EXPECT_EQ(cache_->finishRun().code(), Code::NoRun);
    EXPECT_EQ(cache_->resumeRun(kStart).code(), Code::NoRun);

    ASSERT_TRUE(cache_->beginRun(kStart).ok());
    ASSERT_TRUE(cache_->store(Response("http://h/a"), "a").ok());
    ASSERT_TRUE(cache_->find(CacheKind::Document, "http://h/a", &found).ok());
    EXPECT_TRUE(found.fetchedThisRun);

    cache_ = Reopen();  // as after a kill
    ASSERT_TRUE(cache_->lastRun());
    EXPECT_EQ(cache_->lastRun()->start, kStart);
    EXPECT_FALSE(cache_->lastRun()->finished);
    ASSERT_TRUE(cache_->find(CacheKind::Document, "http://h/a", &found).ok());
    EXPECT_FALSE(found.fetchedThisRun);  // no run is going on yet
    // A run is resumed only with the start it was begun with. The refusal does no harm to the run
    // on file, which the next call resumes.
    EXPECT_EQ(cache_->resumeRun("--url http://127.0.0.1/other.html").code(), Code::NoRun);
    ASSERT_TRUE(cache_->resumeRun(kStart).ok());
    ASSERT_TRUE(cache_->find(CacheKind::Document, "http://h/a", &found).ok());
    EXPECT_TRUE(found.fetchedThisRun);
    ASSERT_TRUE(cache_->finishRun().ok());

    cache_ = Reopen();
    EXPECT_TRUE(cache_->lastRun()->finished);
    // Once finished, a run cannot be resumed even with its own start; the next one has to begin
    // anew.
    EXPECT_EQ(cache_->resumeRun(kStart).code(), Code::NoRun);

    // An update: the earlier entries are to be asked for again, until the
    // server confirms them.
    ASSERT_TRUE(cache_->beginRun(kStart).ok());
    EXPECT_FALSE(cache_->lastRun()->finished);
    ASSERT_TRUE(cache_->find(CacheKind::Document, "http://h/a", &found).ok());
    EXPECT_FALSE(found.fetchedThisRun);
    // Confirming makes the entry count as fetched by this run and sets its time and verdict,
    // without a new body: the one stored earlier is still there below.
    ASSERT_TRUE(cache_->confirm(CacheKind::Document, "http://h/a", 5000, 3).ok());
    ASSERT_TRUE(cache_->find(CacheKind::Document, "http://h/a", &found).ok());
    EXPECT_TRUE(found.fetchedThisRun);
    EXPECT_EQ(found.fetchedAt, 5000);
    EXPECT_EQ(found.verdict, 3);
    EXPECT_EQ(BodyOf(*cache_, "http://h/a"), "a");
    // Confirming does not create entries, and the document of this URL does not answer for a
    // robots file.
    EXPECT_EQ(cache_->confirm(CacheKind::Robots, "http://h/a", 5000, 0).code(), Code::NotFound);
}

TEST_F(FetchCacheTest, ListsWhatTheRunBeforeHadAndThisOneHasNot) {
    // The URLs in the order in which leftByThisRun gives them, which the comparisons below depend
    // on.
    auto urls = [&](CacheKind kind) {
        std::vector<CachedResponse> left;
        EXPECT_TRUE(cache_->leftByThisRun(kind, &left).ok());
        std::vector<std::string> names;
        for (const CachedResponse& entry : left) {
            names.push_back(entry.url);
        }
        return names;
    };
    using Urls = std::vector<std::string>;
    ASSERT_TRUE(cache_->beginRun(kStart).ok());
    // "old" comes first here though it sorts last by name, and the list expected below begins with
    // it: the order is that of storing.
    for (const char* url : {"http://h/old", "http://h/a", "http://h/b", "http://h/c"}) {
        ASSERT_TRUE(cache_->store(Response(url), "x").ok());
    }
    CachedResponse robots = Response("http://h/robots.txt");
    robots.kind = CacheKind::Robots;
    ASSERT_TRUE(cache_->store(robots, "").ok());
    EXPECT_EQ(urls(CacheKind::Document), Urls{});  // the first run has none before it

    ASSERT_TRUE(cache_->beginRun(kStart).ok());
    ASSERT_TRUE(cache_->confirm(CacheKind::Document, "http://h/a", 2000, 0).ok());
    ASSERT_TRUE(cache_->store(Response("http://h/c"), "changed").ok());
    // The entry confirmed and the one stored again both belong to the second run now, which leaves
    // the two it did not touch.
    EXPECT_EQ(urls(CacheKind::Document), (Urls{"http://h/old", "http://h/b"}));
    EXPECT_EQ(urls(CacheKind::Robots), Urls{"http://h/robots.txt"});

    // A run after that one does not name what that one left already.
    ASSERT_TRUE(cache_->beginRun(kStart).ok());
    // The third run has touched nothing yet, so everything the second had is listed. "old" and "b"
    // were last seen in the first run and do not come up again.
    EXPECT_EQ(urls(CacheKind::Document), (Urls{"http://h/a", "http://h/c"}));
}

// Entries of equal size, numbered by when they are stored; each row stores
// one in the run given and says which entries are left afterwards.
TEST_F(FetchCacheTest, EvictsTheEntriesOfTheOldestRunsFirst) {
    auto url = [](int n) { return "http://h/" + std::to_string(n); };
    constexpr size_t kBody = 3000;
    // The size of one entry as storedBytes counts it, measured in a scratch cache so that the
    // limit below follows from it.
    uint64_t entry = 0;
    {
        TempDir scratch;
        std::unique_ptr<FetchCache> probe = OpenClean(scratch.file("probe"), kDestination);
        ASSERT_TRUE(probe->beginRun(kStart).ok());
        ASSERT_TRUE(probe->store(Response(url(0)), RandomBody(kBody, 0)).ok());
        entry = probe->storedBytes();
    }
    // If an entry took 3000 bytes, the limit would be 10,500: three entries (9000) fit and a
    // fourth (12,000) does not. The spare half absorbs small differences between entries.
    cache_ = Reopen(entry * 7 / 2);  // room for three and a half

    struct Step {
        int run;            // a new run begins when it changes
        int64_t fetchedAt;  // older runs go first whatever their times
        Code outcome;
        // The numbers of the entries that can still be found after the step, in rising order.
        std::vector<int> left;
    };
    // Entry 4 is the first that needs room. Entry 2 (time 20) goes before entry 1 (time 30), both
    // of run 1, while entry 3 stays in spite of its time 10 because run 2 is later. Entry 5 then
    // pushes out 1 and entry 6 pushes out 3. For entry 7 only entries of run 3 are left, so it is
    // refused.
    const std::vector<Step> steps = {
        {1, 30, Code::Ok, {1}},
        {1, 20, Code::Ok, {1, 2}},
        {2, 10, Code::Ok, {1, 2, 3}},
        {3, 40, Code::Ok, {1, 3, 4}},  // run 1's entry fetched earliest goes first
        {3, 40, Code::Ok, {3, 4, 5}},
        {3, 40, Code::Ok, {4, 5, 6}},      // then run 2's
        {3, 40, Code::NoRoom, {4, 5, 6}},  // the run going on keeps what it has
    };
    // No step has run 0, so the first one begins a run.
    int run = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i + 1));
        if (steps[i].run != run) {
            run = steps[i].run;
            ASSERT_TRUE(cache_->beginRun(kStart).ok());
        }
        int n = static_cast<int>(i + 1);
        EXPECT_EQ(cache_->store(Response(url(n), steps[i].fetchedAt), RandomBody(kBody, n)).code(),
                  steps[i].outcome);
        std::vector<int> left;
        // Goes up to n itself, so that an entry just refused would show if it had been kept after
        // all.
        for (int k = 1; k <= n; ++k) {
            CachedResponse found;
            if (cache_->find(CacheKind::Document, url(k), &found).ok()) {
                left.push_back(k);
            }
        }
        EXPECT_EQ(left, steps[i].left);
        EXPECT_LE(cache_->storedBytes(), entry * 7 / 2);
    }
    // Replacing an entry of the run counts its old bytes as free.
    EXPECT_TRUE(cache_->store(Response(url(5), 50), RandomBody(kBody, 50)).ok());
    // The body alone is larger than the whole limit, four entries against three and a half, so no
    // eviction could make room for it.
    EXPECT_EQ(cache_->store(Response(url(9)), RandomBody(entry * 4, 9)).code(), Code::NoRoom);
    // Read before Reopen closes this cache; the reopened one has to arrive at the same total from
    // the file.
    uint64_t stored = cache_->storedBytes();
    EXPECT_EQ(Reopen(entry * 7 / 2)->storedBytes(), stored);
}

TEST_F(FetchCacheTest, ADamagedBodyIsForgotten) {
    const std::string body = RandomBody(600, 7);  // within one page of the file
    ASSERT_TRUE(cache_->beginRun(kStart).ok());
    ASSERT_TRUE(cache_->store(Response("http://h/a"), body).ok());
    ASSERT_TRUE(cache_->store(Response("http://h/b"), "b").ok());
    // Closed before the file is read and rewritten as plain bytes, so that the stored bodies are
    // in it and no open connection works on it meanwhile.
    cache_.reset();
    std::string file = ReadFile(path_);
    // Compressing the same body again gives the bytes that the cache wrote, which is how the entry
    // is located in the file.
    std::string compressed = CompressBody(body);
    size_t at = file.find(compressed);
    // Guards the change below: without a match there would be no position to change.
    ASSERT_NE(at, std::string::npos);
    // XOR with a value other than zero is certain to change the byte, and the length of the file
    // stays the same.
    file[at + compressed.size() / 2] ^= 0x55;
    WriteFile(path_, file);

    cache_ = OpenClean(path_, kDestination);  // the file's structure is whole
    ASSERT_TRUE(cache_->resumeRun(kStart).ok());
    // The first read reports the damage and drops the entry, so the find after it gives NotFound,
    // as for a document that was not fetched.
    EXPECT_EQ(BodyOf(*cache_, "http://h/a"), "<4>");  // Corrupt
    CachedResponse found;
    EXPECT_EQ(cache_->find(CacheKind::Document, "http://h/a", &found).code(), Code::NotFound);
    // The damage costs one entry; its neighbour in the same file is still served.
    EXPECT_EQ(BodyOf(*cache_, "http://h/b"), "b");
}

}  // namespace
}  // namespace gtrx::test
