/*
 * Answers full-text queries about a flat file from an SQLite index kept beside it or in a cache
 * folder. Opening compares a fresh stamp of the flat file with the one stored in each candidate
 * index, and builds a new index when neither matches. A search ranks pages from the index alone,
 * then takes the snippets from the flat file's own content, either mapped from disk or in a model
 * the caller has loaded, since the index keeps no body text to quote.
 */
#include "search/search_index.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "flatfile/mapped_file.h"
#include "flatfile/page_reader.h"
#include "foundation/shared_folder.h"
#include "search/index_build.h"

namespace gtrx {
namespace {

// Title above headings above URL above text.
constexpr char kRankedPages[] =
    "SELECT p.page, p.title, p.url, p.first_record, p.end_record, p.start, p.end, s.score "
    "FROM (SELECT rowid AS id, bm25(text, 10.0, 4.0, 1.0, 2.0) AS score FROM text "
    "WHERE text MATCH ?1 ORDER BY score LIMIT ?2) AS s JOIN pages AS p ON p.page = s.id - 1 "
    "ORDER BY s.score";

// Also the test that the file is an index at all: SQLite opens files lazily, so one that is no
// database, or has no meta table, fails here and not at the opening. Without a version row,
// version stays 0 and is refused. The mode is not stored, and comparing stamps ignores it.
bool ReadStamp(sqlite3* db, FlatFileStamp& stamp) {
    Statement select(db, "SELECT key, value FROM meta");
    if (!select.ok()) {
        return false;
    }
    int64_t version = 0;
    while (select.step()) {
        std::string key = select.text(0);
        int64_t value = select.integer(1);
        if (key == "version") {
            version = value;
        } else if (key == "size") {
            stamp.size = value;
        } else if (key == "changed") {
            stamp.changed = value;
        } else if (key == "head") {
            stamp.head = value;
        } else if (key == "tail") {
            stamp.tail = value;
        }
    }
    return version == kIndexFormatVersion;
}

// Whether the index at path may be read. In a folder where others may put
// files, only this user's own is: another user's could be made to match
// any flat file, a link could lead anywhere, and opening a fifo would wait
// for ever.
bool Trusted(const std::string& path) {
    struct stat info;
    // lstat looks at the link itself, where stat would report on the file it leads to.
    return !InSharedFolder(path) || (lstat(path.c_str(), &info) == 0 && IsOwnLoneFile(info));
}

}  // namespace

// One ranked page as the index stores it. Record numbers and byte offsets count from the start of
// the flat file, and both ends are exclusive.
struct SearchIndex::PageRow {
    uint32_t page;
    std::string title;
    std::string url;
    uint32_t firstRecord;
    uint32_t endRecord;
    int64_t start;
    int64_t end;
    double score;
};

// Takes over db, which the destructor closes. The page count is read once here, which suffices
// because the connection is read-only.
SearchIndex::SearchIndex(sqlite3* db, std::string path, std::string flatFilePath)
    : db_(db), path_(std::move(path)), flatFilePath_(std::move(flatFilePath)) {
    Statement count(db_, "SELECT count(*) FROM pages");
    if (count.ok() && count.step()) {
        pageCount_ = static_cast<uint32_t>(count.integer(0));
    }
}

SearchIndex::~SearchIndex() {
    sqlite3_close(db_);
}

std::string SearchIndex::PathBeside(const std::string& flatFilePath) {
    return flatFilePath + ".index";
}

// The name is a hash of the absolute, normalized path, so "x/../a" and "a" share one index when
// used from the same folder. Links are not resolved, so a file reached through one gets another
// name. The 16 hex digits and ".index" take 22 characters, which fit in name with the closing
// zero.
std::string SearchIndex::PathInCache(const std::string& flatFilePath) {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::string folder = cache && *cache ? cache : std::string(home ? home : "") + "/.cache";
    std::error_code ignored;
    std::string absolute = std::filesystem::absolute(flatFilePath, ignored).lexically_normal();
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.index",
                  static_cast<unsigned long long>(Fnv1a(absolute.data(), absolute.size())));
    return folder + "/gatherix/" + name;
}

// The stamp is taken before any page is read. If the file changes during the reading, the index
// carries the older stamp, and the next Open finds the mismatch and builds again; a stamp taken
// afterwards would hide the change.
Result<std::string> SearchIndex::Refresh(const std::string& flatFilePath) {
    Result<FlatFileStamp> stamp = StampOf(flatFilePath);
    if (!stamp.ok()) {
        return stamp.status();
    }
    IndexBuild build;
    bool added = true;
    // added keeps the result of the last insertion outside the callback, so that a failed build is
    // reported in its own words and not as a reading error.
    Status read =
        ReadPages(flatFilePath, [&](const PageRead& page) { return added = build.add(page); });
    if (!read.ok()) {
        return read;
    }
    if (!added) {
        return build.failed(PathBeside(flatFilePath));
    }
    return build.place(flatFilePath, stamp.value());
}

Result<std::unique_ptr<SearchIndex>> SearchIndex::Open(const std::string& flatFilePath,
                                                       bool* rebuilt) {
    if (rebuilt) {
        *rebuilt = false;
    }
    Result<FlatFileStamp> stamp = StampOf(flatFilePath);
    if (!stamp.ok()) {
        return stamp.status();
    }
    // The index beside the file is tried first, in the same order in which place() writes them. An
    // outdated one there does not end the search: the cached one may still match.
    for (const std::string& path : {PathBeside(flatFilePath), PathInCache(flatFilePath)}) {
        sqlite3* db = nullptr;
        FlatFileStamp recorded;
        if (Trusted(path) &&
            sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            ReadStamp(db, recorded) && recorded == stamp.value()) {
            return std::unique_ptr<SearchIndex>(new SearchIndex(db, path, flatFilePath));
        }
        // Needed after a failed opening too, since SQLite usually hands out a handle even then;
        // closing a null one does nothing.
        sqlite3_close(db);
    }
    Result<std::string> refreshed = Refresh(flatFilePath);
    if (!refreshed.ok()) {
        return refreshed.status();
    }
    const std::string& path = refreshed.value();
    sqlite3* db = nullptr;
    // The new index is not checked against the stamp again, having just been made from the file.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        Status failure = Status::Worded(
            ErrorKind::FileOpen, path + ": " + (db ? sqlite3_errmsg(db) : "out of memory") + ".", 0,
            path);
        sqlite3_close(db);
        return failure;
    }
    if (rebuilt) {
        *rebuilt = true;
    }
    return std::unique_ptr<SearchIndex>(new SearchIndex(db, path, flatFilePath));
}

// Pages come best first: bm25 gives better matches lower scores, hence the ascending order. The
// total needs a query of its own because the ranked one stops at limit: with 50 matches and a
// limit of 10, it returns 10 rows and sets *total to 50. An empty match gives no rows and a total
// of 0.
std::vector<SearchIndex::PageRow> SearchIndex::rankedPages(const SearchQuery& query, size_t limit,
                                                           size_t* total) {
    std::vector<PageRow> rows;
    if (total) {
        *total = 0;
    }
    if (query.match.empty()) {
        return rows;
    }
    if (total) {
        Statement count(db_, "SELECT count(*) FROM text WHERE text MATCH ?1");
        count.bind(1, query.match);
        if (count.ok() && count.step()) {
            *total = static_cast<size_t>(count.integer(0));
        }
    }
    Statement select(db_, kRankedPages);
    if (!select.ok()) {
        return rows;
    }
    // The limit applies inside the subquery, before the join, so only the chosen pages are looked
    // up. Rowids in the text table are page numbers plus 1, which the join takes off again.
    select.bind(1, query.match);
    select.bind(2, static_cast<int64_t>(limit));
    while (select.step()) {
        rows.push_back({static_cast<uint32_t>(select.integer(0)), select.text(1), select.text(2),
                        static_cast<uint32_t>(select.integer(3)),
                        static_cast<uint32_t>(select.integer(4)), select.integer(5),
                        select.integer(6), sqlite3_column_double(select.get(), 7)});
    }
    return rows;
}

namespace {

// The bytes [start, end) of file, or nothing when it does not hold them.
std::string_view BytesOf(const MappedFile& file, int64_t start, int64_t end) {
    std::string_view bytes = file.bytes();
    // The order of the tests matters: end is known not to be negative before it is cast to
    // unsigned. In a file of 100 bytes, 40 to 100 gives 60 bytes, while 40 to 101 gives nothing.
    if (start < 0 || end < start || static_cast<uint64_t>(end) > bytes.size()) {
        return {};
    }
    return bytes.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

}  // namespace

std::vector<SearchHit> SearchIndex::search(const SearchQuery& query, size_t limit, size_t* total) {
    std::vector<SearchHit> hits;
    std::vector<PageRow> rows = rankedPages(query, limit, total);
    // Mapped: only the pages of hits are read.
    MappedFile file;
    (void)file.open(flatFilePath_);
    for (PageRow& row : rows) {
        SearchHit hit{row.page, std::move(row.title), std::move(row.url), row.score, {}};
        std::string_view bytes = BytesOf(file, row.start, row.end);
        // A page whose bytes cannot be had still counts as a hit, with an empty snippet.
        if (!bytes.empty()) {
            hit.snippet = SnippetOfBytes(bytes, row.firstRecord, query.terms);
        }
        hits.push_back(std::move(hit));
    }
    return hits;
}

// For a caller that already holds the flat file as a model: the ranking is the same, but the
// snippets come from its records and the file is not mapped.
std::vector<SearchHit> SearchIndex::search(const SearchQuery& query, size_t limit, size_t* total,
                                           const FlatFileModel& model) {
    std::vector<SearchHit> hits;
    for (PageRow& row : rankedPages(query, limit, total)) {
        SearchHit hit{row.page, std::move(row.title), std::move(row.url), row.score, {}};
        // The end is exclusive, so records 10 to 14 need a model of at least 14. A shorter model
        // leaves the snippet empty but keeps the hit.
        if (row.endRecord <= model.records().size()) {
            hit.snippet = SnippetOf(model, row.firstRecord, row.endRecord, query.terms);
        }
        hits.push_back(std::move(hit));
    }
    return hits;
}

}  // namespace gtrx
