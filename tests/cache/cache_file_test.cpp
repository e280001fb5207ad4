// Opening a cache file that is not what it should be, and writing one where
// the disk will not take it.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "cache/fetch_cache.h"
#include "tests/cache/cache_fixtures.h"
#include "tests/support/full_disk.h"

namespace gtrx::test {
namespace {

using Code = CacheStatus::Code;

constexpr char kDestination[] = "/out/site.vff";
constexpr char kStart[] = "--url http://127.0.0.1/";

bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

// Works on the file directly with SQLite, past the cache. sqlite3_open creates the file when there
// is none, which the case of another program's database relies on.
void Sql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// A closed cache of kDestination with entries enough to fill many pages.
void WriteCache(const std::string& path, int entries = 40) {
    // The cache is a local, so it is closed on return and the callers find a file that nobody
    // holds.
    std::unique_ptr<FetchCache> cache = OpenClean(path, kDestination);
    ASSERT_TRUE(cache->beginRun(kStart).ok());
    for (int i = 0; i < entries; ++i) {
        // The bodies do not compress, so the default 40 entries take at least 120,000 bytes (40 *
        // 3000), enough to cut or overwrite in the middle.
        std::string url = "http://h/" + std::to_string(i);
        ASSERT_TRUE(cache->store(Response(url), RandomBody(3000, i)).ok());
    }
}

// Each case spoils the file in its own way: the open sets it aside whole,
// says why, and the run goes on with a new cache that works.
TEST(CacheFileTest, AnUnusableFileIsSetAsideForANewCache) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> spoil;
        Code code;
        // A part of the message that tells this cause from the others; three cases share the code
        // Corrupt.
        const char* says;
    };
    const std::vector<Case> cases = {
        {"text", [](const std::string& path) { WriteFile(path, std::string(9000, 'x')); },
         Code::Corrupt, "is damaged (file is not a database)"},
        {"another program's database",
         [](const std::string& path) { Sql(path, "CREATE TABLE notes(text TEXT)"); }, Code::Corrupt,
         "is not a cache file"},
        {"cut short",
         [](const std::string& path) {
             WriteCache(path);
             // The first half keeps SQLite's header, so the file still passes for a database but
             // lacks pages that it refers to.
             std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
         },
         Code::Corrupt, "is damaged"},
        {"a page overwritten",
         [](const std::string& path) {
             WriteCache(path);
             std::string bytes = ReadFile(path);
             // Bytes 4096 to 8191 lie well past the 100-byte header at the start of the file, so
             // the length and the header stay right and the damage is in the contents alone.
             std::fill(bytes.begin() + 4096, bytes.begin() + 8192, '\x07');
             WriteFile(path, bytes);
         },
         Code::Corrupt, "is damaged"},
        {"another version",
         [](const std::string& path) {
             WriteCache(path, 1);
             // One entry is enough here, as nothing but the version number in the database header
             // is changed.
             Sql(path, "PRAGMA user_version=7");
         },
         Code::OtherVersion, "cache version 7"},
        {"another destination",
         [](const std::string& path) { OpenClean(path, "/elsewhere/site.vff"); },
         Code::OtherDestination, "belongs to the flat file /elsewhere/site.vff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string path = dir.file("site.vff.cache");
        c.spoil(path);
        // Read before the open, to compare with the file set aside afterwards.
        std::string before = ReadFile(path);

        FetchCache::Opened opened = FetchCache::Open(path, kDestination, kNoLimit);
        EXPECT_EQ(opened.status.code(), c.code);
        EXPECT_NE(opened.status.message().find(c.says), std::string::npos)
            << opened.status.message();
        EXPECT_NE(opened.status.message().find("set aside as " + path + ".old"), std::string::npos)
            << opened.status.message();
        // Compared inside EXPECT_TRUE, so a mismatch does not print the binary contents.
        EXPECT_TRUE(ReadFile(path + ".old") == before);
        ASSERT_TRUE(opened.cache);
        // The new cache takes over neither entries nor the last run from the file set aside.
        EXPECT_EQ(opened.cache->storedBytes(), 0u);
        EXPECT_FALSE(opened.cache->lastRun());
        ASSERT_TRUE(opened.cache->beginRun(kStart).ok());
        ASSERT_TRUE(opened.cache->store(Response("http://h/new"), "new").ok());
        // Closed before the next open, which would otherwise find the file in use.
        opened.cache.reset();
        EXPECT_EQ(BodyOf(*OpenClean(path, kDestination), "http://h/new"), "new");
    }
}

TEST(CacheFileTest, AnEmptyFileBecomesACache) {
    TempDir dir;
    std::string path = dir.file("site.vff.cache");
    WriteFile(path, "");
    // To SQLite a file of no bytes is an empty database, so this one is filled in place and,
    // unlike the text file above, gives no notice.
    EXPECT_TRUE(OpenClean(path, kDestination));
    EXPECT_FALSE(Exists(path + ".old"));
}

TEST(CacheFileTest, ASecondRunOnTheCacheIsRefused) {
    TempDir dir;
    std::string path = dir.file("site.vff.cache");
    std::unique_ptr<FetchCache> first = OpenClean(path, kDestination);
    ASSERT_TRUE(first->beginRun(kStart).ok());
    ASSERT_TRUE(first->store(Response("http://h/a"), "a").ok());

    // The first cache is still open with a run going on, and that is what the second open has to
    // notice.
    FetchCache::Opened second = FetchCache::Open(path, kDestination, kNoLimit);
    EXPECT_EQ(second.status.code(), Code::InUse) << second.status.message();
    EXPECT_FALSE(second.cache);
    // A cache in use must stay under its name: set aside, it would be moved away from under the
    // first run.
    EXPECT_FALSE(Exists(path + ".old"));
    EXPECT_EQ(BodyOf(*first, "http://h/a"), "a");
}

// Without root, permissions make a folder read-only; as root, which they do
// not stop, a small file system remounted read-only.
TEST(CacheFileTest, AReadOnlyCacheIsReportedAndLeftAsItWas) {
    // One of these two is set, depending on the user; the steps below test them to see which kind
    // of folder they work in.
    std::unique_ptr<SmallFileSystem> mounted;
    std::unique_ptr<TempDir> plain;
    std::string folder;
    if (geteuid() != 0) {
        plain = std::make_unique<TempDir>();
        folder = plain->path();
    } else {
        mounted = std::make_unique<SmallFileSystem>(4 << 20);
        if (!mounted->mounted()) {
            GTEST_SKIP() << "running as root where no file system can be mounted";
        }
        folder = mounted->path();
    }
    std::string path = folder + "/site.vff.cache";
    // Written while the folder still takes files; the protection comes afterwards.
    WriteCache(path);
    std::string before = ReadFile(path);
    if (mounted) {
        ASSERT_TRUE(mounted->makeReadOnly());
    } else {
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        // The folder is protected as well as the file: with a writable folder, a journal could
        // still be created beside the cache and the cache could be renamed.
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    }

    FetchCache::Opened opened = FetchCache::Open(path, kDestination, kNoLimit);
    EXPECT_EQ(opened.status.code(), Code::ReadOnly) << opened.status.message();
    EXPECT_NE(opened.status.message().find(path), std::string::npos);
    EXPECT_FALSE(opened.cache);
    // Unlike a damaged file, a read-only one is not replaced: no cache is returned and the bytes
    // stay the same.
    EXPECT_TRUE(ReadFile(path) == before);
    if (plain) {
        // Without write permission on the folder, the files in it could not be deleted after the
        // test.
        chmod(folder.c_str(), 0755);
    }
}

// The disk fills while documents arrive: the store that does not fit says
// so, and what was stored before it stays whole, also once the cache is
// closed on the full disk and opened again.
TEST(CacheFileTest, AFullDiskFailsTheStoreAndKeepsTheCache) {
    // 524,288 bytes hold at most 26 bodies of 20,000 incompressible bytes, so the loop of 200
    // below meets the limit long before it ends.
    constexpr uint64_t kDisk = 512 << 10;
    std::unique_ptr<SmallFileSystem> small = std::make_unique<SmallFileSystem>(kDisk);
    std::unique_ptr<TempDir> plain;
    std::unique_ptr<FileSizeLimit> limit;
    std::string folder = small->path();
    // Where no file system can be mounted, a FileSizeLimit of the same number of bytes takes the
    // place of the small disk.
    if (!small->mounted()) {
        plain = std::make_unique<TempDir>();
        folder = plain->path();
        limit = std::make_unique<FileSizeLimit>(kDisk);
    }
    std::string path = folder + "/site.vff.cache";
    // Declared after the folder and the limit, so it is destroyed, and the file closed, before
    // they are.
    std::unique_ptr<FetchCache> cache = OpenClean(path, kDestination);
    ASSERT_TRUE(cache);
    ASSERT_TRUE(cache->beginRun(kStart).ok());
    int stored = 0;
    CacheStatus status;
    for (; stored < 200; ++stored) {
        status =
            cache->store(Response("http://h/" + std::to_string(stored)), RandomBody(20000, stored));
        if (!status.ok()) {
            // Leaving here without counting keeps stored both the number of entries that went in
            // and the number in the URL of the one refused.
            break;
        }
    }
    EXPECT_EQ(status.code(), Code::DiskFull) << status.message();
    EXPECT_GT(stored, 3);
    // Compares entries 0 to stored - 1 byte for byte, then checks that the refused one left no
    // entry behind. It runs on the cache that met the full disk and again on the reopened one.
    auto expectWhole = [&](FetchCache& cache) {
        for (int i = 0; i < stored; ++i) {
            ASSERT_TRUE(BodyOf(cache, "http://h/" + std::to_string(i)) == RandomBody(20000, i))
                << i;
        }
        CachedResponse found;
        EXPECT_EQ(
            cache.find(CacheKind::Document, "http://h/" + std::to_string(stored), &found).code(),
            Code::NotFound);
    };
    expectWhole(*cache);
    // Closed first, both to release the file for the next open and because closing on the full
    // disk is part of what is tested.
    cache.reset();
    cache = OpenClean(path, kDestination);
    ASSERT_TRUE(cache);
    expectWhole(*cache);
}

// A destination in a folder that others can write to (a sticky /tmp
// folder): whatever another user puts at the cache's name or at its
// journals' is neither written through nor read, and the run goes on
// without a cache.
TEST(CacheFileTest, FilesPlantedInASharedFolderAreLeftAlone) {
    TempDir dir;
    // Mode 01777, as /tmp has: everybody may create files here, but may not remove or rename those
    // of others.
    std::filesystem::permissions(dir.path(),
                                 std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    std::string victim = dir.file("victim");
    struct Case {
        const char* name;
        const char* suffix;  // of the cache's name
        std::function<void(const std::string&)> plant;
    };
    auto link = [&](const std::string& at) { std::filesystem::create_symlink(victim, at); };
    // Creating a file through this link would make "new" appear, which is checked after the open.
    auto dangling = [&](const std::string& at) {
        std::filesystem::create_symlink(dir.file("new"), at);
    };
    // A hard link is a regular file and not a link to look at, yet whatever is written to it lands
    // in victim.
    auto secondName = [&](const std::string& at) { std::filesystem::create_hard_link(victim, at); };
    // Only root can give a file away; others see a link instead.
    auto theirs = [&](const std::string& at) {
        if (geteuid() != 0) {
            return link(at);
        }
        WriteFile(at, "");
        ASSERT_EQ(chown(at.c_str(), 65534, 65534), 0);
        // Writable for everybody, so that permissions do not keep the file from being used and its
        // owner is what remains to tell it by.
        ASSERT_EQ(chmod(at.c_str(), 0666), 0);
    };
    const Case cases[] = {
        {"link", "", link},
        {"dangling link", "", dangling},
        {"second name", "", secondName},
        {"another user's file", "", theirs},
        {"link as the WAL", "-wal", link},
        {"another user's WAL", "-wal", theirs},
        {"another user's journal", "-journal", theirs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so a byte found in it later was written during that case.
        WriteFile(victim, "");
        std::string path = dir.file(std::string("site-") + c.name + ".vff.cache");
        // A journal is planted beside a real cache that has been closed. With an empty suffix the
        // cache's own name must stay free, as links cannot be created over an existing file.
        if (*c.suffix) {
            WriteCache(path, 1);
        }
        c.plant(path + c.suffix);

        FetchCache::Opened opened = FetchCache::Open(path, kDestination, kNoLimit);
        EXPECT_FALSE(opened.cache);
        EXPECT_EQ(opened.status.code(), Code::IoError);
        // The message has to name the planted file itself: for a journal, the path with its suffix
        // and not the cache.
        EXPECT_NE(opened.status.message().find(path + c.suffix + " is "), std::string::npos)
            << opened.status.message();
        EXPECT_NE(opened.status.message().find("in a folder that other users can write to"),
                  std::string::npos)
            << opened.status.message();
        EXPECT_EQ(std::filesystem::file_size(victim), 0u);
        EXPECT_FALSE(Exists(dir.file("new")));
        // is_regular_file follows links, so links to victim are measured here too; the dangling
        // link has no target and is passed over.
        if (std::filesystem::is_regular_file(path + c.suffix)) {
            EXPECT_EQ(std::filesystem::file_size(path + c.suffix), 0u);  // another user's
        }
    }
}

// There the user's own cache works as anywhere, also reached through a
// link to the folder.
TEST(CacheFileTest, TheUsersOwnCacheInASharedFolderWorks) {
    TempDir dir;
    std::filesystem::permissions(dir.path(),
                                 std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    // The link points back to the folder it stands in, so through/site.vff.cache is the file
    // site.vff.cache of dir. A link among the folders of the path is accepted, where one at the
    // cache's own name is refused above.
    std::filesystem::create_directory_symlink(dir.path(), dir.file("through"));
    std::string path = dir.file("through/site.vff.cache");
    WriteCache(path, 3);
    std::unique_ptr<FetchCache> cache = OpenClean(path, kDestination);
    ASSERT_TRUE(cache);
    EXPECT_EQ(BodyOf(*cache, "http://h/2"), RandomBody(3000, 2));
}

}  // namespace
}  // namespace gtrx::test
