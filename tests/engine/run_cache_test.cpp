// The fetch path's use of the cache (RunCache), with SQLite itself: what is
// kept, what is served and how, what an update asks and makes of the answers.
#include "engine/run_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "foundation/field_text.h"
#include "tests/engine/run_doubles.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

constexpr uint64_t kLimit = uint64_t{1} << 30;
constexpr char kDestination[] = "/out/site.vff";
constexpr char kGather[] = "gather";

struct Answer {
    int status = 200;
    std::string body = "<p>page</p>";
    std::string location;
    std::string etag = "\"v1\"";
    std::string lastModified = "Tue, 02 Jan 2024 10:00:00 GMT";
    bool delivered = true;
};

class RunCacheTest : public ::testing::Test {
  protected:
    // A run of the cache: begun anew, or the last one resumed.
    std::unique_ptr<RunCache> open(RunCache::Policy policy = {}, bool resume = false) {
        FetchCache::Opened opened = FetchCache::Open(path_, kDestination, kLimit);
        EXPECT_TRUE(opened.status.ok()) << opened.status.message();
        CacheStatus begun =
            resume ? opened.cache->resumeRun(kGather) : opened.cache->beginRun(kGather);
        EXPECT_TRUE(begun.ok()) << begun.message();
        return std::make_unique<RunCache>(std::move(opened.cache), policy, kLimit);
    }
    static RunCache::Policy Update() {
        RunCache::Policy policy;
        policy.update = true;
        return policy;
    }

    static TransferRequest Request(const std::string& url, const std::string& headerLines = "",
                                   CacheKind kind = CacheKind::Document) {
        TransferRequest request;
        request.url = url;
        request.headerLines = headerLines;
        request.cacheKind = kind;
        return request;
    }

    // What the network library delivers for url: the body in a result file.
    TransferResult Delivered(const std::string& url, const Answer& answer) {
        TransferResult result;
        result.delivered = answer.delivered;
        std::string file = dir_.file("result" + std::to_string(++results_));
        WriteFile(file, answer.body);
        CopyField(result.record.resultFile, file);
        CopyField(result.record.url, url);
        CopyField(result.record.contentType, "text/html; charset=UTF-8");
        CopyField(result.record.nativeFileName, url.substr(url.rfind('/') + 1));
        result.reply.status = answer.status;
        result.reply.location = answer.location;
        result.reply.etag = answer.etag;
        result.reply.lastModified = answer.lastModified;
        return result;
    }

    // Fetches url through cache as the network would, the server answering
    // answer; the result, its file read and removed into body.
    TransferResult fetch(RunCache& cache, const std::string& url, const Answer& answer,
                         std::string* body = nullptr, const std::string& headerLines = "") {
        TransferRequest request = Request(url, headerLines);
        cache.prepare(request);
        asked_ = request;
        TransferResult result;
        if (!cache.answer(request, result)) {
            result = Delivered(url, answer);
            cache.received(request, result);
        }
        std::string file(FieldText(result.record.resultFile));
        if (body && !file.empty()) {
            *body = ReadFile(file);
        }
        if (!file.empty()) {
            ::unlink(file.c_str());
        }
        return result;
    }

    // The entry of url once cache is closed.
    std::optional<CachedResponse> entry(std::unique_ptr<RunCache>& cache, const std::string& url,
                                        CacheKind kind = CacheKind::Document) {
        cache.reset();
        std::unique_ptr<FetchCache> file = FetchCache::Open(path_, kDestination, kLimit).cache;
        CachedResponse found;
        if (!file || !file->find(kind, url, &found).ok()) {
            return std::nullopt;
        }
        return found;
    }

    TempDir dir_;
    std::string path_ = dir_.file("site.vff.cache");
    int results_ = 0;
    TransferRequest asked_;  // the last request fetch prepared
};

TEST_F(RunCacheTest, KeepsWhatSaysSomethingOfTheDocument) {
    struct Case {
        const char* what;
        Answer answer;
        std::string headerLines;
        bool keepPrivate;
        bool kept;
    };
    Answer moved;
    moved.status = 301;
    moved.location = "/b.html";
    Answer busy;
    busy.status = 429;
    Answer failing;
    failing.status = 503;
    Answer missing;
    missing.status = 404;
    Answer gopher;
    gopher.status = 0;
    Answer broken;
    broken.delivered = false;
    const Case cases[] = {
        {"a page", {}, "", false, true},
        {"a redirection", moved, "", false, true},
        {"a missing page", missing, "", false, true},
        {"a server that is busy", busy, "", false, false},
        {"a server in trouble", failing, "", false, false},
        {"another scheme", gopher, "", false, true},
        {"a transfer that failed", broken, "", false, false},
        {"a request with a cookie", {}, "Cookie: id=1", false, false},
        {"a private request, kept on request", {}, "Cookie: id=1", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunCache::Policy policy;
        policy.keepPrivate = c.keepPrivate;
        std::unique_ptr<RunCache> cache = open(policy);
        fetch(*cache, "http://h/a.html", c.answer, nullptr, c.headerLines);
        std::optional<CachedResponse> kept = entry(cache, "http://h/a.html");
        EXPECT_EQ(kept.has_value(), c.kept);
        ::unlink(path_.c_str());
    }
}

// A resumed run takes what the run fetched before its kill as the library
// delivered it then: the converter must see the same bytes.
TEST_F(RunCacheTest, AResumedRunIsServedWhatTheRunFetchedBefore) {
    Answer moved;
    moved.status = 302;
    moved.location = "/new.html";
    Answer missing;
    missing.status = 404;
    missing.body = "HTTP/1.1 404 Not Found\r\n\r\ngone";
    {
        std::unique_ptr<RunCache> killed = open();
        for (auto [url, answer] : {std::pair{"http://h/a.html", Answer()},
                                   {"http://h/old.html", moved},
                                   {"http://h/missing.html", missing}}) {
            TransferResult fetched = fetch(*killed, url, answer);
            EXPECT_EQ(fetched.freshness, Freshness::NotCompared);  // not an update
        }
    }
    RunCache::Policy resumed;
    resumed.resumed = true;
    std::unique_ptr<RunCache> cache = open(resumed, true);
    std::string body;
    Answer unasked;
    unasked.body = "not to be asked for";
    TransferResult served = fetch(*cache, "http://h/a.html", unasked, &body);
    EXPECT_TRUE(asked_.answerable);
    EXPECT_TRUE(served.delivered);
    EXPECT_EQ(body, "<p>page</p>");
    EXPECT_EQ(FieldText(served.record.url), "http://h/a.html");
    EXPECT_EQ(FieldText(served.record.scheme), "http");
    EXPECT_EQ(FieldText(served.record.contentType), "text/html; charset=UTF-8");
    EXPECT_EQ(FieldText(served.record.nativeFileName), "a.html");
    EXPECT_EQ(served.record.contentLength, body.size());
    EXPECT_EQ(served.reply.status, 200);

    served = fetch(*cache, "http://h/old.html", {}, &body);
    EXPECT_EQ(served.reply.status, 302);
    EXPECT_EQ(served.reply.location, "/new.html");
    served = fetch(*cache, "http://h/missing.html", {}, &body);
    EXPECT_EQ(served.reply.status, 404);
    EXPECT_EQ(body, missing.body);  // the status line is logged from it

    // What the run had not fetched yet is asked for.
    served = fetch(*cache, "http://h/later.html", {}, &body);
    EXPECT_FALSE(asked_.answerable);
    EXPECT_TRUE(entry(cache, "http://h/later.html").has_value());
}

TEST_F(RunCacheTest, AnUpdateAsksWithTheValidatorsOfWhatWasThere) {
    Answer noValidators;
    noValidators.etag = noValidators.lastModified = "";
    Answer missing;
    missing.status = 404;
    Answer lyingLine;
    lyingLine.etag = "\"v1\"\r\nX-Injected: 1";
    {
        std::unique_ptr<RunCache> first = open();
        fetch(*first, "http://h/a.html", {});
        fetch(*first, "http://h/bare.html", noValidators);
        fetch(*first, "http://h/missing.html", missing);
        fetch(*first, "gopher://h/0/a", {});
        fetch(*first, "http://h/odd.html", lyingLine);
    }
    struct Case {
        std::string url;
        std::string headerLines;
        std::string asked;
    };
    const Case cases[] = {
        {"http://h/a.html", "",
         "If-None-Match: \"v1\"\r\nIf-Modified-Since: Tue, 02 Jan 2024 10:00:00 GMT"},
        {"http://h/bare.html", "", ""},
        {"http://h/missing.html", "", ""},  // asked again as any URL
        {"gopher://h/0/a", "", ""},
        {"http://h/odd.html", "",
         "If-Modified-Since: Tue, 02 Jan 2024 10:00:00 GMT"},  // a value that is no header
        {"http://h/a.html", "X-Site: a", "X-Site: a"},         // private: the cache keeps out of it
    };
    std::unique_ptr<RunCache> cache = open(Update());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " " + c.headerLines);
        TransferRequest request = Request(c.url, c.headerLines);
        cache->prepare(request);
        EXPECT_EQ(request.headerLines, c.asked);
        EXPECT_EQ(request.conditional, c.asked != c.headerLines);
        EXPECT_FALSE(request.answerable);
    }
}

TEST_F(RunCacheTest, AnUpdateTellsWhatChanged) {
    Answer missing;
    missing.status = 404;
    Answer changed;
    changed.body = "<p>new text</p>";
    Answer newTag;  // a validator that changes without the page
    newTag.etag = "\"v2\"";
    {
        std::unique_ptr<RunCache> first = open();
        for (const char* url : {"http://h/same", "http://h/retagged", "http://h/changed",
                                "http://h/removed", "http://h/back"}) {
            fetch(*first, url, {});
        }
        fetch(*first, "http://h/back", missing);
    }
    struct Case {
        std::string url;
        Answer answer;
        Freshness freshness;
    };
    const Case cases[] = {
        {"http://h/same", {}, Freshness::Unchanged},
        {"http://h/retagged", newTag, Freshness::Unchanged},
        {"http://h/changed", changed, Freshness::Changed},
        {"http://h/removed", missing, Freshness::Gone},
        {"http://h/back", {}, Freshness::New},
        {"http://h/added", {}, Freshness::New},
    };
    {
        std::unique_ptr<RunCache> cache = open(Update());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.url);
            EXPECT_EQ(fetch(*cache, c.url, c.answer).freshness, c.freshness);
        }
    }
    // The update stopped there and resumed: each is served, and told as found.
    RunCache::Policy resumed = Update();
    resumed.resumed = true;
    std::unique_ptr<RunCache> cache = open(resumed, true);
    for (const Case& c : cases) {
        SCOPED_TRACE("resumed " + c.url);
        TransferResult served = fetch(*cache, c.url, c.answer);
        EXPECT_TRUE(asked_.answerable);
        EXPECT_EQ(served.freshness, c.freshness);
    }
}

TEST_F(RunCacheTest, A304GivesTheCopyItConfirms) {
    {
        std::unique_ptr<RunCache> first = open();
        fetch(*first, "http://h/a.html", {});
        fetch(*first, "http://h/b.html", {});
    }
    std::unique_ptr<RunCache> cache = open(Update());
    TransferRequest request = Request("http://h/a.html");
    cache->prepare(request);
    Answer notModified;
    notModified.status = 304;
    notModified.body = "HTTP/1.1 304 Not Modified\r\n\r\n";
    TransferResult result = Delivered("http://h/a.html", notModified);
    std::string reply(FieldText(result.record.resultFile));
    cache->received(request, result);
    ASSERT_TRUE(result.delivered);
    EXPECT_EQ(result.reply.status, 200);
    EXPECT_EQ(result.freshness, Freshness::Unchanged);
    std::string served(FieldText(result.record.resultFile));
    // The copy, written over the 304's longer head (or the 304's file gone).
    EXPECT_EQ(ReadFile(served), "<p>page</p>");
    EXPECT_TRUE(served == reply || !std::filesystem::exists(reply));
    ::unlink(served.c_str());
}

}  // namespace
}  // namespace gtrx::test
