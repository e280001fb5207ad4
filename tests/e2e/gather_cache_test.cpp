// gtrx32 with its destination's cache (site.vff.cache): what a gather keeps,
// what an update asks and makes of the answers, against the project's
// scripted server (a site that changes between gathers) and nginx.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "cache/fetch_cache.h"
#include "tests/e2e/gtrx_process.h"
#include "tests/e2e/script_server_suite.h"
#include "tests/support/full_disk.h"
#include "tests/support/nginx_server.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

namespace gtrx::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

constexpr uint64_t kLimit = uint64_t{1} << 30;

// The body of a GET of path from the server on 127.0.0.1:port.
std::string Get(int port, const std::string& path) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = LoopbackAddress(port);
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        std::string request = "GET " + path + " HTTP/1.0\r\n\r\n";
        if (::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) > 0;) {
                reply.append(buffer, static_cast<size_t>(count));
            }
        }
    }
    ::close(fd);
    size_t body = reply.find("\r\n\r\n");
    return body == std::string::npos ? "" : reply.substr(body + 4);
}

// The lines of text in no order: pages fetched ahead reach the server in no
// fixed order.
std::multiset<std::string> LinesOf(const std::string& text) {
    std::multiset<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.insert(line);
    }
    return lines;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class CacheTest : public ScriptServerSuite {
  protected:
    std::string dest() const { return out_.file("site.vff"); }
    std::string cachePath() const { return CachePathFor(dest()); }
    std::string log() const { return ReadFile(out_.file("run.log")); }

    GtrxResult gather(const std::string& startUrl, const Strings& options = {}) const {
        return RunGtrx(Joined(
            {"--url", startUrl, "--dest", dest(), "--log", out_.file("run.log"), "--seconds", "0"},
            options));
    }
    // The flat file a run with options writes from a fresh destination.
    std::string freshGather(const std::string& startUrl, const Strings& options = {}) {
        clearDestination();
        gather(startUrl, options);
        return ReadFile(dest());
    }
    void clearDestination() const {
        for (const auto& item : fs::directory_iterator(out_.path())) {
            fs::remove_all(item.path());
        }
    }

    // The revised site named site (a name of the test's own): its start URL.
    std::string site(const std::string& name) const { return url("/revised/" + name + "/index"); }
    std::string serverLog(const std::string& name) const {
        return Get(port(), "/revised/" + name + "/log");
    }
    void revise(const std::string& name) const { Get(port(), "/revise/" + name); }

    // The entry of url in the destination's cache, opened after the run.
    std::optional<CachedResponse> cached(const std::string& url,
                                         CacheKind kind = CacheKind::Document) const {
        std::unique_ptr<FetchCache> cache = FetchCache::Open(cachePath(), dest(), kLimit).cache;
        CachedResponse entry;
        if (!cache || !cache->find(kind, url, &entry).ok()) {
            return std::nullopt;
        }
        return entry;
    }

    TempDir out_;
};

// The cache changes nothing in the output, and keeps nothing private
// unless told to.
TEST_F(CacheTest, AGatherKeepsWhatItFetchedAsItFetchedIt) {
    const std::string start = site("kept");
    const std::string plain = freshGather(start, {"--no-cache"});
    EXPECT_FALSE(fs::exists(cachePath()));
    ASSERT_TRUE(Contains(plain, "always the same"));
    struct Case {
        Strings options;
        bool kept;
    };
    const Case cases[] = {
        {{}, true},
        {{"--header", "X-Site: a"}, false},
        {{"--header", "X-Site: a", "--cache-private"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "" : c.options.back());
        EXPECT_EQ(freshGather(start, c.options), plain);
        ASSERT_TRUE(fs::exists(cachePath()));
        EXPECT_FALSE(fs::exists(cachePath() + "-wal"));  // folded in at the end
        std::optional<CachedResponse> page = cached(url("/revised/kept/same"));
        EXPECT_EQ(page.has_value(), c.kept);
        EXPECT_EQ(cached(url("/robots.txt"), CacheKind::Robots).has_value(), c.kept);
        if (page) {
            EXPECT_EQ(page->status, 200);
            EXPECT_EQ(page->etag, "\"same\"");
            EXPECT_EQ(page->lastModified, "Mon, 01 Jan 2024 10:00:00 GMT");
            EXPECT_EQ(page->contentType, "text/html");
        }
    }
}

// A cache that cannot be used is said to be so; the run gathers as without.
TEST_F(CacheTest, ACacheThatCannotBeUsedIsReportedAndTheRunGoesOn) {
    const std::string start = site("unusable");
    const std::string plain = freshGather(start, {"--no-cache"});
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> make;
        const char* logged;
        bool setAside;
    };
    const Case cases[] = {
        {"not a cache file", [](const std::string& path) { WriteFile(path, "some text\n"); },
         "is damaged (file is not a database); it was set aside", true},
        {"a folder in its place", [](const std::string& path) { fs::create_directory(path); },
         "the run goes on without a cache", false},
        {"the cache of another flat file",
         [](const std::string& path) {
             FetchCache::Open(path, "/elsewhere/other.vff", kLimit);
             WriteFile(path + ".bytes", ReadFile(path));
         },
         "belongs to the flat file /elsewhere/other.vff", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearDestination();
        c.make(cachePath());
        GtrxResult run = gather(start);
        EXPECT_EQ(ReadFile(dest()), plain);
        EXPECT_TRUE(Contains(log(), c.logged)) << log();
        EXPECT_EQ(fs::exists(cachePath() + ".old"), c.setAside);
        if (c.setAside) {
            std::string before = fs::exists(cachePath() + ".bytes")
                                     ? ReadFile(cachePath() + ".bytes")
                                     : std::string("some text\n");
            EXPECT_EQ(ReadFile(cachePath() + ".old"), before);
            EXPECT_TRUE(cached(url("/revised/unusable/same")).has_value());
        }
    }
}

// Another run holds the cache: a gather goes on without it, an update does
// not start (it would write the destination the other run writes).
TEST_F(CacheTest, ACacheInUseStopsAnUpdateButNotAGather) {
    const std::string start = site("held");
    const std::string plain = freshGather(start);
    std::unique_ptr<FetchCache> held = FetchCache::Open(cachePath(), dest(), kLimit).cache;
    ASSERT_TRUE(held);

    GtrxResult gathered = gather(start);
    EXPECT_EQ(gathered.status, 0) << gathered.output;
    EXPECT_TRUE(Contains(log(), "the run goes on without a cache")) << log();
    EXPECT_EQ(ReadFile(dest()), plain);

    GtrxResult updated = gather(start, {"--update"});
    EXPECT_EQ(updated.status, 1) << updated.output;
    EXPECT_TRUE(Contains(log(), "the run does not start")) << log();
    EXPECT_EQ(ReadFile(dest()), plain);  // the previous output stays
}

// A cache on a disk that became read-only: the run goes on without it, and
// an update gathers everything anew, the cache left as it was.
TEST_F(CacheTest, ACacheOnAReadOnlyDiskIsReportedAndLeftAlone) {
    SmallFileSystem disk(1024 * 1024);
    if (!disk.mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    const std::string start = site("read-only");
    fs::create_symlink(disk.file("site.vff.cache"), cachePath());
    ASSERT_EQ(gather(start).status, 0);
    const std::string gathered = ReadFile(dest());
    const std::string before = ReadFile(disk.file("site.vff.cache"));
    ASSERT_TRUE(disk.makeReadOnly());
    const std::string asked = serverLog("read-only");
    GtrxResult updated = gather(start, {"--update"});
    EXPECT_TRUE(Contains(log(), "the run goes on without a cache")) << log();
    EXPECT_TRUE(Contains(serverLog("read-only").substr(asked.size()), "same 200\n"));
    EXPECT_EQ(ReadFile(dest()), gathered);
    EXPECT_EQ(ReadFile(disk.file("site.vff.cache")), before);
}

// The disk fills while the cache is written: the flat file is whole, the
// cache keeps what it held, and the run says that it keeps no more.
TEST_F(CacheTest, AFullDiskUnderTheCacheLeavesTheOutputAndTheCacheWhole) {
    SmallFileSystem disk(256 * 1024);
    if (!disk.mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    const std::string start = site("full");
    const std::string plain = freshGather(start, {"--no-cache"});
    fs::create_symlink(disk.file("site.vff.cache"), cachePath());
    ASSERT_EQ(gather(start).status, 0);
    {
        // All but a few pages of the disk filled.
        std::ofstream filler(disk.file("filler"), std::ios::binary);
        const std::string block(1024, 'x');
        while (filler.write(block.data(), block.size())) {
        }
    }
    fs::resize_file(disk.file("filler"), fs::file_size(disk.file("filler")) - 4096);
    revise("full");
    GtrxResult updated = gather(start, {"--update"});
    EXPECT_TRUE(Contains(log(), "the rest of the run is not kept in the cache")) << log();
    fs::remove(disk.file("filler"));
    std::optional<CachedResponse> kept = cached(url("/revised/full/changed"));
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->etag, "\"changed-0\"");  // as the first gather left it
    std::string updatedFile = ReadFile(dest());
    EXPECT_EQ(updatedFile, freshGather(start, {"--no-cache"}));
    EXPECT_NE(updatedFile, plain);
}

// The site changes between a gather and an update: only what changed comes
// with a body, the log says what each page is, and the flat file is the one
// a fresh gather of the site as it is now writes.
TEST_F(CacheTest, AnUpdateAsksWhetherPagesChangedAndWritesWhatAFreshGatherWould) {
    const std::string start = site("update");
    freshGather(start);
    revise("update");
    const std::string before = serverLog("update");
    GtrxResult updated = gather(start, {"--update"});
    std::string asked = serverLog("update").substr(before.size());
    EXPECT_EQ(LinesOf(asked), LinesOf("index 200 asked\n"  // links to the added page now
                                      "same 304 asked\n"
                                      "changed 200 asked\n"
                                      "retagged 200 asked\n"
                                      "dated 200 asked\n"
                                      "removed 404 asked\n"
                                      "gone 410 asked\n"
                                      "added 200\n"));
    struct Line {
        const char* freshness;
        const char* page;
    };
    for (Line line :
         {Line{"Changed", "index"}, Line{"Unchanged", "same"}, Line{"Changed", "changed"},
          Line{"Unchanged", "retagged"}, Line{"Changed", "dated"}, Line{"Gone", "removed"},
          Line{"Gone", "gone"}, Line{"New", "added"}}) {
        std::string expected = std::string("Info:  ") + line.freshness + " URL:  \"" +
                               url("/revised/update/") + line.page + "\"";
        EXPECT_TRUE(Contains(log(), expected)) << expected;
    }
    for (const char* total : {"Total URLs new:  1", "Total URLs changed:  3",
                              "Total URLs unchanged:  2", "Total URLs gone:  2"}) {
        EXPECT_TRUE(Contains(log(), total)) << total;
        EXPECT_TRUE(Contains(updated.output, total)) << updated.output;
    }
    std::string updatedFile = ReadFile(dest());
    EXPECT_TRUE(Contains(updatedFile, "always the same"));  // the 304's page, from the cache
    EXPECT_EQ(updatedFile, freshGather(start, {"--no-cache"}));
}

// An update killed half way and resumed tells and counts every page as the
// whole update does, those compared before the kill included.
TEST_F(CacheTest, AResumedUpdateTellsEveryPageAsTheWholeUpdateWould) {
    const std::string start = site("resumed");
    freshGather(start);
    revise("resumed");
    const std::string asked = serverLog("resumed");
    const auto before = std::count(asked.begin(), asked.end(), '\n');
    {
        GtrxProcess killed({"--url", start, "--dest", dest(), "--log", out_.file("run.log"),
                            "--seconds", "1", "--parallel", "1", "--update"});
        for (std::string now; std::count(now.begin(), now.end(), '\n') < before + 4;
             now = serverLog("resumed")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // kept, the next not asked
        killed.signal(SIGKILL);
        killed.wait();
    }
    GtrxResult resumed = gather(start, {"--update", "--resume"});
    EXPECT_TRUE(Contains(log(), "Resuming the run")) << log();
    for (const char* total : {"Total URLs new:  1", "Total URLs changed:  3",
                              "Total URLs unchanged:  2", "Total URLs gone:  2"}) {
        EXPECT_TRUE(Contains(log(), total)) << total << "\n" << log();
    }
    EXPECT_TRUE(Contains(log(), "Changed URL:  \"" + start + "\""));
    EXPECT_EQ(ReadFile(dest()), freshGather(start, {"--no-cache"}));
}

// A page that changes without its ETag changing answers 304: an update
// cannot see the change and keeps the page as it was; a gather takes it anew.
TEST_F(CacheTest, AnUpdateBelievesAServerWhoseValidatorsLie) {
    const std::string start = site("liar");
    EXPECT_TRUE(Contains(freshGather(start), "lying, edition 0"));
    revise("liar");
    gather(start, {"--update"});
    EXPECT_TRUE(Contains(serverLog("liar"), "lying 304 asked"));
    EXPECT_TRUE(Contains(log(), "Unchanged URL:  \"" + url("/revised/liar/lying") + "\""));
    EXPECT_TRUE(Contains(ReadFile(dest()), "lying, edition 0"));
    gather(start);
    EXPECT_TRUE(Contains(ReadFile(dest()), "lying, edition 1"));
}

// --max-age: what was fetched less than that long ago is not asked for.
TEST_F(CacheTest, AnUpdateAsksNothingOfPagesYoungerThanMaxAge) {
    const std::string start = site("young");
    const std::string gathered = freshGather(start);
    const std::string before = serverLog("young");
    gather(start, {"--update", "--max-age", "3600"});
    EXPECT_EQ(serverLog("young"), before);
    EXPECT_EQ(ReadFile(dest()), gathered);
    EXPECT_TRUE(Contains(log(), "Total URLs unchanged:  7")) << log();
}

// nginx's own validators: an update of an unchanged site is 304s only; after
// a page changed, one went and one came, exactly those come with a body.
TEST(CacheNginxTest, AnUpdateFromNginxFetchesOnlyWhatChanged) {
    TempDir root;
    auto page = [&](const std::string& name, const std::string& text) {
        WriteFile(root.file(name), "<html><body>" + text + "</body></html>");
    };
    page("index.html",
         "<a href=\"a.html\">a</a> <a href=\"b.html\">b</a> <a href=\"c.html\">c</a>");
    page("a.html", "<p>page a</p>");
    page("b.html", "<p>page b</p>");
    page("c.html", "<p>page c</p>");
    NginxServer nginx(root.path());
    TempDir out;
    const std::string dest = out.file("site.vff");
    auto gather = [&](const Strings& options) {
        return RunGtrx(Joined({"--url", nginx.baseUrl() + "/index.html", "--dest", dest, "--log",
                               out.file("run.log"), "--seconds", "0"},
                              options));
    };
    // The requests after the first lines of the access log: "uri status" each.
    size_t seen = 0;
    auto requests = [&](size_t count) {
        std::string logged = nginx.awaitAccessLog(seen + count);
        std::istringstream lines(logged);
        std::string line, result;
        for (size_t number = 0; std::getline(lines, line); ++number) {
            std::istringstream fields(line);
            std::string msec, method, uri, status;
            fields >> msec >> method >> uri >> status;
            if (number >= seen) {
                result += uri + " " + status + "\n";
            }
        }
        seen += count;
        return result;
    };
    gather({});
    requests(5);  // the robots file and the four pages
    const std::string first = ReadFile(dest);
    gather({"--update"});
    EXPECT_EQ(requests(5),
              "/robots.txt 404\n/index.html 304\n/a.html 304\n/b.html 304\n/c.html 304\n");
    EXPECT_EQ(ReadFile(dest), first);

    // A later modification time than the copy's, as a real edit gives.
    page("index.html",
         "<a href=\"a.html\">a</a> <a href=\"b.html\">b</a> <a href=\"d.html\">d</a>");
    page("b.html", "<p>page b, edited</p>");
    page("d.html", "<p>page d</p>");
    fs::remove(root.file("c.html"));
    for (const char* name : {"index.html", "b.html", "d.html"}) {
        fs::last_write_time(root.file(name),
                            fs::last_write_time(root.file(name)) + std::chrono::hours(1));
    }
    gather({"--update"});
    EXPECT_EQ(requests(5),
              "/robots.txt 404\n/index.html 200\n/a.html 304\n/b.html 200\n/d.html 200\n");
    std::string log = ReadFile(out.file("run.log"));
    EXPECT_TRUE(Contains(log, "Gone URL:  \"" + nginx.baseUrl() + "/c.html\"")) << log;
    EXPECT_TRUE(Contains(log, "Total URLs gone:  1")) << log;
    std::string updated = ReadFile(dest);
    fs::remove(dest);
    fs::remove(CachePathFor(dest));
    gather({"--no-cache"});
    EXPECT_EQ(updated, ReadFile(dest));
}

// FTP has no validators: an update fetches the file again and compares it
// with the copy. A file URL's copy is its size and time, compared with the
// file as it is now.
TEST(CacheOtherSchemesTest, AnUpdateComparesWhatHasNoValidators) {
    TempDir root;
    std::filesystem::create_directories(root.file("pub"));
    WriteFile(root.file("pub/b.txt"), "bee text\n");
    TempDir out;
    int port = FreeLoopbackPort();
    ServerProcess ftp{{"/usr/bin/python3", GTRX_SOURCE_DIR "/tests/servers/ftp_server.py",
                       std::to_string(port), root.path()},
                      out.file("server.log")};
    ftp.startAndWait(port);
    for (const std::string& start : {"ftp://127.0.0.1:" + std::to_string(port) + "/pub/b.txt",
                                     "file://localhost" + root.file("pub/b.txt")}) {
        SCOPED_TRACE(start);
        WriteFile(root.file("pub/b.txt"), "bee text\n");
        auto gather = [&](const Strings& options) {
            RunGtrx(Joined({"--url", start, "--dest", out.file("site.vff"), "--log",
                            out.file("run.log"), "--seconds", "0"},
                           options));
            return ReadFile(out.file("run.log"));
        };
        gather({});
        EXPECT_TRUE(Contains(gather({"--update"}), "Unchanged URL:  \"" + start + "\""));
        WriteFile(root.file("pub/b.txt"), "bee text, longer now\n");
        EXPECT_TRUE(Contains(gather({"--update"}), "Changed URL:  \"" + start + "\""));
        EXPECT_TRUE(Contains(ReadFile(out.file("site.vff")), "longer now"));
    }
}

// A site of its own on nginx for the runs that are killed: an index linking
// a large page that comes slowly (killed in the middle of it) and a chain of
// small pages.
class ResumeTest : public ::testing::Test {
  protected:
    static constexpr int kPages = 30;
    static constexpr size_t kRequests = kPages + 3;  // the robots file, the index, the big page

    ResumeTest() {
        std::string links = "<a href=\"big.html\">big</a>";
        for (int n = 0; n < kPages; ++n) {
            std::string name = "p" + std::to_string(n) + ".html";
            std::string next =
                n + 1 < kPages ? "p" + std::to_string(n + 1) + ".html" : "index.html";
            links += " <a href=\"" + name + "\">" + name + "</a>";
            WriteFile(root_.file(name), "<html><body><h1>Page " + std::to_string(n) +
                                            "</h1><a href=\"" + next + "\">next</a></body></html>");
        }
        WriteFile(root_.file("index.html"), "<html><body>" + links + "</body></html>");
        std::string big = "<html><body>";
        for (int n = 0; big.size() < 1000000; ++n) {
            big += "<p>line " + std::to_string(n) + " of the big page</p>\n";
        }
        WriteFile(root_.file("big.html"), big + "</body></html>");
    }

    Strings gather(const Strings& options = {}) const {
        return Joined({"--url", nginx_.baseUrl() + "/index.html", "--dest", out_.file("site.vff"),
                       "--log", out_.file("run.log"), "--seconds", "0"},
                      options);
    }
    size_t requestsSoFar() const {
        std::string logged = ReadFile(nginx_.accessLogPath());
        return static_cast<size_t>(std::count(logged.begin(), logged.end(), '\n'));
    }
    // The URIs of the access log from line first on.
    Strings requestedSince(size_t first) const {
        std::istringstream lines(ReadFile(nginx_.accessLogPath()));
        Strings uris;
        std::string line;
        for (size_t number = 0; std::getline(lines, line); ++number) {
            std::istringstream fields(line);
            std::string msec, method, uri;
            fields >> msec >> method >> uri;
            if (number >= first) {
                uris.push_back(uri);
            }
        }
        return uris;
    }

    TempDir root_;
    NginxServer nginx_{root_.path(), "location = /big.html { limit_rate 400k; }\n"};
    TempDir out_;
};

// Killed at any moment and resumed, the run writes the flat file it would
// have written uninterrupted, asking again only for what was in flight.
TEST_F(ResumeTest, AResumedRunWritesWhatTheRunWouldHaveWritten) {
    ASSERT_EQ(RunGtrx(gather({"--no-cache"})).status, 0);
    const std::string whole = ReadFile(out_.file("site.vff"));
    ASSERT_TRUE(Contains(whole, "of the big page"));
    struct Moment {
        const char* what;
        size_t requests;  // the kill once the access log holds them
        double thenSeconds;
        bool resumes;  // else it may also find nothing to resume and gather anew
    };
    const Moment moments[] = {
        {"before the first document", 0, 0.0, false},
        {"after the robots file", 1, 0.0, true},
        {"in the middle of the big page", 2, 0.8, true},
        {"between two pages", 20, 0.0, true},
        {"at the end, about the final rename", kRequests, 0.0, false},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.what);
        for (const auto& item : fs::directory_iterator(out_.path())) {
            fs::remove_all(item.path());
        }
        size_t first = requestsSoFar();
        {
            GtrxProcess killed(gather());
            while (requestsSoFar() < first + moment.requests) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            std::this_thread::sleep_for(std::chrono::duration<double>(moment.thenSeconds));
            killed.signal(SIGKILL);
            killed.wait();
        }
        size_t resumedFrom = requestsSoFar();
        GtrxResult resumed = RunGtrx(gather({"--resume"}));
        EXPECT_EQ(resumed.status, 0) << resumed.output;
        EXPECT_TRUE(ReadFile(out_.file("site.vff")) == whole);
        if (moment.resumes) {
            EXPECT_TRUE(Contains(ReadFile(out_.file("run.log")), "Resuming the run"));
        }
        // Asked twice: at most what was in flight, the four transfers and the
        // three documents the cache's writer may hold (engine/cache_writer.h).
        Strings before = requestedSince(first);
        before.resize(resumedFrom - first);
        std::multiset<std::string> both(before.begin(), before.end());
        Strings after = requestedSince(resumedFrom);
        both.insert(after.begin(), after.end());
        size_t twice = 0;
        for (const std::string& uri : std::set<std::string>(both.begin(), both.end())) {
            twice += both.count(uri) - 1;
        }
        EXPECT_LE(twice, 7u);
        EXPECT_EQ(std::set<std::string>(both.begin(), both.end()).size(), kRequests);
    }
}

// What the cache serves waits for no politeness clock: of a run killed after
// the index and two pages, the resumed run waits only between the pages it
// asks for.
TEST_F(ResumeTest, WhatTheCacheServesIsNotWaitedFor) {
    const Strings slow = {"--seconds", "2", "--parallel", "1", "--max-docs", "6"};
    {
        GtrxProcess killed(gather(slow));
        while (requestsSoFar() < 4) {  // robots, index, big, p0
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // p0 kept (nginx logs a request once it has answered), p1 not asked yet.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        killed.signal(SIGKILL);
        killed.wait();
    }
    size_t resumedFrom = requestsSoFar();
    GtrxProcess resumed(gather(Joined(slow, {"--resume"})));
    EXPECT_EQ(resumed.wait(), 0) << resumed.output();
    EXPECT_EQ(requestedSince(resumedFrom), (Strings{"/p1.html", "/p2.html", "/p3.html"}));
    // Two waits of 2 s; with one for each of the three pages served, five.
    EXPECT_LT(resumed.seconds(), 7.0);
}

}  // namespace
}  // namespace gtrx::test
