// The index round trip: a flat file as gtrx32 writes it, indexed, then
// queried as gtxview queries it.
#include "search/search_index.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "flatfile/flat_file_reader.h"
#include "tests/support/result_value.h"
#include "tests/support/temp_dir.h"

namespace gtrx {
namespace {

// One gathered document as the converter writes it: title with its note,
// a heading, then body records.
std::string Page(int id, const std::string& url, const std::string& title,
                 const std::string& heading, const std::vector<std::string>& body) {
    char number[8];
    std::snprintf(number, sizeof number, "%05d", id);
    std::string page = "<RD><RD:Title><NT:1.91250,0.74028>" + url + "<CR>URL ID: " + number +
                       "#</NT><JD:\"" + number + "#\">" + title + "\r\n";
    page += "<RD><RD:\"Heading 1\">" + heading + "\r\n";
    for (const std::string& text : body) {
        page += "<RD><RD>" + text + "\r\n";
    }
    return page;
}

const std::string kHeader =
    "<CM>\r\n** Definition File **\r\n</CM>\r\n\r\n<DI:\"default.def\">\r\n<CM>\r\n</CM>\r\n";

std::string Infobase() {
    return kHeader +
           Page(1, "http://h/tutorial/functions.html", "Defining Functions", "Fibonacci numbers",
                {"The fib function writes the series.", "It returns after n terms."}) +
           Page(2, "http://h/other/cafe.html", "Caf<CH:233> Society", "Menu",
                {"<CH:201>COLE normale: the series of functions is defined elsewhere.",
                 "<CH:931><CH:927><CH:934><CH:921><CH:913> and coffee."}) +
           Page(3, "http://h/tutorial/loops.html", "Loops", "Only here: Zeppelin",
                {"for loops iterate, defining the functions later."});
}

std::vector<std::string> Titles(const std::vector<SearchHit>& hits) {
    std::vector<std::string> titles;
    for (const SearchHit& hit : hits) {
        titles.push_back(hit.title);
    }
    return titles;
}

class SearchIndexTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("XDG_CACHE_HOME", dir_.file("cache").c_str(), 1);
        test::WriteFile(flat_, Infobase());
    }
    void TearDown() override { unsetenv("XDG_CACHE_HOME"); }

    std::vector<SearchHit> Search(SearchIndex& index, const std::string& query) {
        return index.search(ParseSearchQuery(query), 10, nullptr);
    }

    test::TempDir dir_;
    std::string flat_ = dir_.file("site.vff");
};

TEST_F(SearchIndexTest, FindsWordsPhrasesPrefixesAndFields) {
    std::string error;
    bool rebuilt = false;
    std::unique_ptr<SearchIndex> index = test::ValueOr(SearchIndex::Open(flat_, &rebuilt), error);
    ASSERT_TRUE(index) << error;
    EXPECT_TRUE(rebuilt);
    EXPECT_EQ(index->path(), flat_ + ".index");
    EXPECT_EQ(index->pageCount(), 3u);

    struct Case {
        const char* query;
        bool ranked;  // the order is the rank's; else the pages alone count
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        // The title weighs most.
        {"functions", true, {"Defining Functions", "Loops", "Café Society"}},
        {"\"defining functions\"", false, {"Defining Functions"}},
        {"\"functions defining\"", false, {}},
        {"func*", true, {"Defining Functions", "Loops", "Café Society"}},
        {"FIB", false, {"Defining Functions"}},
        {"title:cafe", false, {"Café Society"}},
        {"title:functions", false, {"Defining Functions"}},
        {"url:tutorial", false, {"Defining Functions", "Loops"}},
        {"ecole", false, {"Café Society"}},
        {"σοφια", false, {"Café Society"}},
        {"zeppelin", false, {"Loops"}},
        {"heading:zeppelin", false, {"Loops"}},
        {"text:zeppelin", false, {}},
        {"series NOT fib", false, {"Café Society"}},
        {"fib OR zeppelin", false, {"Defining Functions", "Loops"}},
        {"nowhere", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> found = Titles(Search(*index, c.query));
        if (!c.ranked) {
            std::sort(found.begin(), found.end());
        }
        EXPECT_EQ(found, c.titles) << c.query;
    }
    // Past what FTS5 takes in one query: brackets nested 300 deep, 500 words,
    // words in 40 nested brackets.
    std::string deep = std::string(300, '(') + "fib" + std::string(300, ')');
    std::string many;
    for (int i = 0; i < 500; ++i) {
        many += i % 2 ? " fib" : " (series OR fib)";
    }
    std::string nested;
    for (int i = 0; i < 40; ++i) {
        nested += "fib series (";
    }
    for (const std::string& query : {deep, many, nested}) {
        EXPECT_EQ(Titles(Search(*index, query)), std::vector<std::string>{"Defining Functions"});
    }
}

TEST_F(SearchIndexTest, ShowsEachHitWhereItStands) {
    std::string error;
    std::unique_ptr<SearchIndex> index = test::ValueOr(SearchIndex::Open(flat_), error);
    ASSERT_TRUE(index) << error;
    std::unique_ptr<FlatFileModel> model = test::ValueOr(ReadInfobase(flat_), error);
    ASSERT_TRUE(model) << error;
    SearchQuery query = ParseSearchQuery("fib series");
    size_t total = 0;
    std::vector<SearchHit> fromFile = index->search(query, 10, &total);
    std::vector<SearchHit> fromModel = index->search(query, 10, nullptr, *model);
    EXPECT_EQ(total, 1u);
    ASSERT_EQ(fromFile.size(), 1u);
    ASSERT_EQ(fromModel.size(), 1u);
    for (const SearchHit& hit : {fromFile[0], fromModel[0]}) {
        EXPECT_EQ(hit.page, 0u);
        EXPECT_EQ(hit.url, "http://h/tutorial/functions.html");
        EXPECT_EQ(hit.snippet.heading, "Fibonacci numbers");
        EXPECT_EQ(MarkedText(hit.snippet, "[", "]"), "The [fib] function writes the [series].");
        EXPECT_EQ(model->recordText(hit.snippet.record), "The fib function writes the series.");
    }
    // A word only in a heading shows the heading's record.
    std::vector<SearchHit> heading = Search(*index, "zeppelin");
    ASSERT_EQ(heading.size(), 1u);
    EXPECT_EQ(MarkedText(heading[0].snippet, "[", "]"), "Only here: [Zeppelin]");
}

// A phrase shows a record that holds it (a heading, here) rather than one
// that holds its words apart; words alone still prefer the body text.
TEST_F(SearchIndexTest, APhraseShowsARecordThatHoldsThePhrase) {
    test::WriteFile(flat_, kHeader +
                               Page(1, "http://h/manual.html", "Manual", "Contents",
                                    {"Each page: its index, contents, search and links."}) +
                               "<RD><RD:\"Heading 2\">The search index\r\n"
                               "<RD><RD>It lies beside the file.\r\n");
    std::string error;
    std::unique_ptr<SearchIndex> index = test::ValueOr(SearchIndex::Open(flat_), error);
    ASSERT_TRUE(index) << error;
    std::unique_ptr<FlatFileModel> model = test::ValueOr(ReadInfobase(flat_), error);
    ASSERT_TRUE(model) << error;
    const std::pair<const char*, const char*> cases[] = {
        {"\"search index\"", "The [search] [index]"},
        {"\"search ind\"*", "The [search] [index]"},
        {"search index", "Each page: its [index], contents, [search] and links."},
        {"\"index contents\"", "Each page: its [index], [contents], search and links."},
    };
    for (const auto& [text, shown] : cases) {
        SearchQuery query = ParseSearchQuery(text);
        std::vector<SearchHit> fromFile = index->search(query, 10, nullptr);
        std::vector<SearchHit> fromModel = index->search(query, 10, nullptr, *model);
        ASSERT_EQ(fromFile.size(), 1u) << text;
        ASSERT_EQ(fromModel.size(), 1u) << text;
        for (const SearchHit& hit : {fromFile[0], fromModel[0]}) {
            EXPECT_EQ(MarkedText(hit.snippet, "[", "]"), shown) << text;
        }
    }
}

TEST_F(SearchIndexTest, RebuildsAStaleIndex) {
    std::string error;
    ASSERT_TRUE(test::ValueOr(SearchIndex::Open(flat_), error)) << error;
    bool rebuilt = true;
    ASSERT_TRUE(test::ValueOr(SearchIndex::Open(flat_, &rebuilt), error)) << error;
    EXPECT_FALSE(rebuilt);

    // The same size and time of change, other bytes at the end.
    struct stat before {};
    stat(flat_.c_str(), &before);
    std::string changed = Infobase();
    changed.replace(changed.rfind("later"), 5, "newer");
    test::WriteFile(flat_, changed);
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    utimensat(AT_FDCWD, flat_.c_str(), times, 0);
    std::unique_ptr<SearchIndex> index = test::ValueOr(SearchIndex::Open(flat_, &rebuilt), error);
    ASSERT_TRUE(index) << error;
    EXPECT_TRUE(rebuilt);
    EXPECT_EQ(Titles(Search(*index, "newer")), std::vector<std::string>{"Loops"});

    // A flat file that is no more.
    unlink(flat_.c_str());
    EXPECT_FALSE(test::ValueOr(SearchIndex::Open(flat_), error));
    EXPECT_NE(error.find("site.vff"), std::string::npos) << error;
}

// SQLite builds the index by name in a folder of its own under $TMPDIR,
// which nothing outlives: a build leaves no files there, a failed one none
// beside the flat file.
TEST_F(SearchIndexTest, BuildsInAScratchFolderThatGoesWithIt) {
    std::string scratch = dir_.file("tmp");
    mkdir(scratch.c_str(), 0700);
    setenv("TMPDIR", scratch.c_str(), 1);
    std::string error;
    EXPECT_EQ(test::ValueOr(SearchIndex::Refresh(flat_), error), flat_ + ".index") << error;
    EXPECT_TRUE(std::filesystem::is_empty(scratch));

    setenv("TMPDIR", dir_.file("missing").c_str(), 1);
    unlink((flat_ + ".index").c_str());
    EXPECT_EQ(test::ValueOr(SearchIndex::Refresh(flat_), error), "");
    unsetenv("TMPDIR");
    EXPECT_NE(error.find(dir_.file("missing")), std::string::npos) << error;
    std::vector<std::string> beside;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
        beside.push_back(entry.path().filename());
    }
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"site.vff", "tmp"}));
}

// Run as another user where the test runs as root, whom no folder refuses.
TEST_F(SearchIndexTest, KeepsTheIndexOfAReadOnlyFolderInTheCache) {
    chmod(dir_.path().c_str(), 0755);
    std::string cache = dir_.file("cache");
    mkdir(cache.c_str(), 0777);
    chmod(cache.c_str(), 0777);
    chmod(dir_.path().c_str(), 0555);
    pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(3);
        }
        std::string error;
        std::unique_ptr<SearchIndex> index = test::ValueOr(SearchIndex::Open(flat_), error);
        bool ok = index && index->path().starts_with(cache + "/gatherix/") &&
                  index->path() == SearchIndex::PathInCache(flat_) &&
                  Search(*index, "zeppelin").size() == 1 &&
                  access((flat_ + ".index").c_str(), F_OK) != 0;
        // Found there the next time, not built again.
        bool rebuilt = true;
        ok = ok && test::ValueOr(SearchIndex::Open(flat_, &rebuilt), error) && !rebuilt;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    chmod(dir_.path().c_str(), 0755);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// In a folder where others may put files (a sticky /tmp folder), an index
// beside the flat file that is not this user's own is never read: it is
// built anew, which a fifo there would have held up for ever.
TEST_F(SearchIndexTest, AnIndexPlantedInASharedFolderIsNotRead) {
    chmod(dir_.path().c_str(), 01777);
    std::string index = SearchIndex::PathBeside(flat_);
    std::string mine = dir_.file("mine.index");
    struct Case {
        const char* name;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"fifo", [&] { mkfifo(index.c_str(), 0666); }},
        {"link to an index of the flat file", [&] { symlink(mine.c_str(), index.c_str()); }},
        {"second name of one", [&] { link(mine.c_str(), index.c_str()); }},
        // Only root can give a file away; others see a link instead.
        {"another user's index of the flat file",
         [&] {
             if (geteuid() != 0) {
                 symlink(mine.c_str(), index.c_str());
                 return;
             }
             rename(mine.c_str(), index.c_str());
             ASSERT_EQ(chown(index.c_str(), 65534, 65534), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        ASSERT_FALSE(test::ValueOr(SearchIndex::Refresh(flat_), error).empty()) << error;
        rename(index.c_str(), mine.c_str());
        c.plant();
        pid_t child = fork();
        if (child == 0) {
            alarm(30);
            bool rebuilt = false;
            std::unique_ptr<SearchIndex> opened =
                test::ValueOr(SearchIndex::Open(flat_, &rebuilt), error);
            _exit(opened && rebuilt && Search(*opened, "zeppelin").size() == 1 ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        unlink(index.c_str());
        unlink(mine.c_str());
        unlink(SearchIndex::PathInCache(flat_).c_str());
    }
}

// In a folder where others may remove files, another user (as root; else
// this user) puts a link to victim in the place of every temporary file
// the index is written to. The index is never written through it.
TEST_F(SearchIndexTest, TheIndexIsNeverWrittenThroughAnotherUsersLink) {
    chmod(dir_.path().c_str(), 0755);
    std::string shared = dir_.file("shared");
    mkdir(shared.c_str(), 0777);
    chmod(shared.c_str(), 0777);
    std::string victim = dir_.file("victim");
    test::WriteFile(victim, "");
    chmod(victim.c_str(), 0600);
    // Pages enough that building the index outlasts the adversary's reply.
    std::string infobase = kHeader;
    for (int i = 1; i <= 2000; ++i) {
        infobase += Page(i, "http://h/" + std::to_string(i) + ".html", "Page " + std::to_string(i),
                         "Part", {"Words of page " + std::to_string(i) + " and more words."});
    }
    std::string flat = shared + "/site.vff";
    test::WriteFile(flat, infobase);

    int events = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(inotify_add_watch(events, shared.c_str(), IN_CREATE), 0);
    pid_t adversary = fork();
    if (adversary == 0) {
        if (geteuid() == 0 && (setgid(65533) != 0 || setuid(65533) != 0)) {
            _exit(2);
        }
        alignas(inotify_event) char buffer[4096];
        std::set<std::string> planted;
        for (ssize_t got; (got = read(events, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                std::string name = shared + "/" + (event->len ? event->name : "");
                // The temporary file itself, not the journal SQLite keeps beside it.
                if (name.ends_with(".index.tmp-" + name.substr(name.size() - 6)) &&
                    planted.insert(name).second && unlink(name.c_str()) == 0) {
                    symlink(victim.c_str(), name.c_str());
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        _exit(0);
    }
    close(events);
    std::string error;
    std::string written = test::ValueOr(SearchIndex::Refresh(flat), error);
    kill(adversary, SIGKILL);
    waitpid(adversary, nullptr, 0);
    EXPECT_EQ(std::filesystem::file_size(victim), 0u) << written << error;
}

}  // namespace
}  // namespace gtrx
