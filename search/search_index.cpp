#include "search/search_index.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "flatfile/infobase_index.h"
#include "flatfile/mapped_file.h"
#include "flatfile/page_reader.h"
#include "foundation/error.h"
#include "foundation/file.h"
#include "foundation/shared_folder.h"

namespace gtrx {
namespace {

constexpr int kFormatVersion = 1;
constexpr size_t kStampBytes = 64 * 1024;

// Title above headings above URL above text.
constexpr char kRankedPages[] =
    "SELECT p.page, p.title, p.url, p.first_record, p.end_record, p.start, p.end, s.score "
    "FROM (SELECT rowid AS id, bm25(text, 10.0, 4.0, 1.0, 2.0) AS score FROM text "
    "WHERE text MATCH ?1 ORDER BY score LIMIT ?2) AS s JOIN pages AS p ON p.page = s.id - 1 "
    "ORDER BY s.score";

constexpr char kSchema[] =
    "CREATE VIRTUAL TABLE text USING fts5(title, headings, body, url, content='', "
    "tokenize='unicode61 remove_diacritics 2');"
    "CREATE TABLE pages(page INTEGER PRIMARY KEY, title TEXT, url TEXT, first_record INTEGER, "
    "end_record INTEGER, start INTEGER, end INTEGER);"
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value) WITHOUT ROWID;";

uint64_t Fnv1a(const char* data, size_t size, uint64_t hash = 14695981039346656037ull) {
    for (size_t i = 0; i < size; ++i) {
        hash = (hash ^ static_cast<unsigned char>(data[i])) * 1099511628211ull;
    }
    return hash;
}

// What says that a flat file is still the one an index was made from.
struct FlatFileStamp {
    int64_t size = 0;
    int64_t changed = 0;  // nanoseconds
    int64_t head = 0;     // hashes of the first and last 64 KB
    int64_t tail = 0;
    mode_t mode = 0600;  // its read and write permissions, not compared
    bool operator==(const FlatFileStamp& other) const {
        return size == other.size && changed == other.changed && head == other.head &&
               tail == other.tail;
    }
};

bool StampOf(const std::string& path, FlatFileStamp& stamp, std::string& error) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = fd < 0 ? path + ": " + std::strerror(errno) + "." : path + " is not a file.";
        if (fd >= 0) {
            close(fd);
        }
        return false;
    }
    stamp.size = status.st_size;
    stamp.mode = status.st_mode & 0666;
    stamp.changed = status.st_mtim.tv_sec * 1000000000ll + status.st_mtim.tv_nsec;
    std::string buffer(kStampBytes, '\0');
    ssize_t got = pread(fd, buffer.data(), kStampBytes, 0);
    stamp.head = static_cast<int64_t>(Fnv1a(buffer.data(), got > 0 ? got : 0));
    off_t tailStart = status.st_size > static_cast<off_t>(kStampBytes)
                          ? status.st_size - static_cast<off_t>(kStampBytes)
                          : 0;
    got = pread(fd, buffer.data(), kStampBytes, tailStart);
    stamp.tail = static_cast<int64_t>(Fnv1a(buffer.data(), got > 0 ? got : 0));
    close(fd);
    return true;
}

// A prepared statement, finalized with the object.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) {
        sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_; }
    void bind(int i, int64_t value) { sqlite3_bind_int64(statement_, i, value); }
    void bind(int i, std::string_view text) {
        sqlite3_bind_text(statement_, i, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    bool step() { return sqlite3_step(statement_) == SQLITE_ROW; }
    bool run() {
        int result = sqlite3_step(statement_);
        sqlite3_reset(statement_);
        return result == SQLITE_DONE;
    }
    int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
    std::string text(int column) const {
        const unsigned char* value = sqlite3_column_text(statement_, column);
        return value ? reinterpret_cast<const char*>(value) : "";
    }

  private:
    sqlite3_stmt* statement_ = nullptr;
};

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
    return version == kFormatVersion;
}

// The page's row of the text table and of the pages table.
bool InsertPage(Statement& text, Statement& page, const PageRead& read) {
    const InfobasePage& shown = read.page;
    std::string headings;
    std::string body;
    for (uint32_t r = shown.firstRecord; r < shown.endRecord; ++r) {
        std::string_view level = read.model.levelName(read.model.records()[r]);
        std::string& part = level == "Title" || HeadingLevel(level) ? headings : body;
        std::string recordText = read.model.recordText(r);
        if (!recordText.empty()) {
            (part.empty() ? part : part += '\n') += recordText;
        }
    }
    text.bind(1, read.number + 1);
    text.bind(2, shown.title);
    text.bind(3, headings);
    text.bind(4, body);
    text.bind(5, shown.url);
    page.bind(1, read.number);
    page.bind(2, shown.title);
    page.bind(3, shown.url);
    page.bind(4, read.firstRecord + shown.firstRecord);
    page.bind(5, read.firstRecord + shown.endRecord);
    page.bind(6, read.model.records()[shown.firstRecord].offset);
    page.bind(7, static_cast<int64_t>(read.end));
    return text.run() && page.run();
}

// Fills the index of the flat file at flatFilePath into db, a page at a
// time. False on failure, with error set when the flat file could not be
// read (else db tells why).
bool FillIndex(sqlite3* db, const std::string& flatFilePath, const FlatFileStamp& stamp,
               std::string& error) {
    if (sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return false;
    }
    Statement text(db, "INSERT INTO text(rowid, title, headings, body, url) VALUES(?,?,?,?,?)");
    Statement page(db, "INSERT INTO pages VALUES(?,?,?,?,?,?,?)");
    Statement meta(db, "INSERT INTO meta VALUES(?,?)");
    if (!text.ok() || !page.ok() || !meta.ok()) {
        return false;
    }
    if (!ReadPages(
            flatFilePath, [&](const PageRead& read) { return InsertPage(text, page, read); },
            error)) {
        return false;
    }
    const std::pair<const char*, int64_t> entries[] = {
        {"version", kFormatVersion}, {"size", stamp.size}, {"changed", stamp.changed},
        {"head", stamp.head},        {"tail", stamp.tail},
    };
    for (auto [key, value] : entries) {
        meta.bind(1, key);
        meta.bind(2, value);
        if (!meta.run()) {
            return false;
        }
    }
    return sqlite3_exec(db, "INSERT INTO text(text) VALUES('optimize'); COMMIT", nullptr, nullptr,
                        nullptr) == SQLITE_OK;
}

std::string Directory(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// A folder of this user's own under $TMPDIR (default /tmp), removed with
// what it holds. SQLite builds the index there, by name: in the flat
// file's folder another user could put a link in the way of a name.
class ScratchFolder {
  public:
    ScratchFolder() {
        const char* temporary = std::getenv("TMPDIR");
        std::string pattern =
            std::string(temporary && *temporary ? temporary : "/tmp") + "/gatherix-index-XXXXXX";
        if (mkdtemp(pattern.data())) {
            path_ = pattern;
        } else {
            error_ = Directory(pattern) + ": " + std::strerror(errno) + ".";
        }
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) {
            std::filesystem::remove_all(path_, ignored);
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Empty, with error telling why, when the folder could not be made.
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

  private:
    std::string path_;
    std::string error_;
};

// Building needs no journal: a failed build is thrown away. The page cache
// stays small, as the index is written a page of the flat file at a time.
constexpr char kBuildSettings[] =
    "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-1024;";

// Builds the index of the flat file in folder and compacts it into a file
// there, whose path it returns; empty with error set (naming indexPath) on
// failure.
std::string BuildIndex(const std::string& flatFilePath, const FlatFileStamp& stamp,
                       const std::string& folder, const std::string& indexPath,
                       std::string& error) {
    std::string built = folder + "/index";
    sqlite3* db = nullptr;
    bool ok = sqlite3_open((folder + "/building").c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, kBuildSettings, nullptr, nullptr, nullptr) == SQLITE_OK &&
              FillIndex(db, flatFilePath, stamp, error);
    if (ok) {
        Statement compact(db, "VACUUM INTO ?");
        compact.bind(1, built);
        ok = compact.ok() && compact.run();
    }
    if (!ok && error.empty()) {
        error = indexPath + ": " + (db ? sqlite3_errmsg(db) : "out of memory") + ".";
    }
    sqlite3_close(db);
    return ok ? built : "";
}

// Copies the built index into a private file made in path's folder (with
// the flat file's permissions), which is then renamed over path. The file
// is written only through the descriptor that made it: in a folder that
// others can write to, its name could meanwhile lead elsewhere. False with
// error (and errno) set on failure.
bool WriteAt(const std::string& path, const std::string& built, const FlatFileStamp& stamp,
             std::string& error) {
    std::string temporary = path + ".tmp-XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = Directory(path) + ": " + std::strerror(errno) + ".";
        return false;
    }
    File file(fd, temporary);
    bool ok = true;
    try {
        if (Result<uint64_t> copied = CopyFileBytes(built, file); !copied.ok()) {
            throw Error(copied.status());
        }
        if (fchmod(fd, stamp.mode) != 0) {
            throw Error(ErrorKind::FileWrite, errno, temporary);
        }
        file.sync();
        file.close();
    } catch (const Error& failure) {
        error = path + ": " + std::strerror(failure.systemError()) + ".";
        errno = failure.systemError();
        ok = false;
    }
    if (ok && rename(temporary.c_str(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(errno) + ".";
        ok = false;
    }
    if (!ok) {
        unlink(temporary.c_str());
    }
    return ok;
}

// Whether the index at path may be read. In a folder where others may put
// files, only this user's own is: another user's could be made to match
// any flat file, a link could lead anywhere, and opening a fifo would wait
// for ever.
bool Trusted(const std::string& path) {
    struct stat info;
    return !InSharedFolder(path) || (lstat(path.c_str(), &info) == 0 && IsOwnLoneFile(info));
}

bool CannotWriteThere(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

}  // namespace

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

std::string SearchIndex::Refresh(const std::string& flatFilePath, std::string& error) {
    FlatFileStamp stamp;
    if (!StampOf(flatFilePath, stamp, error)) {
        return "";
    }
    std::string beside = PathBeside(flatFilePath);
    ScratchFolder scratch;
    if (scratch.path().empty()) {
        error = scratch.error();
        return "";
    }
    std::string built = BuildIndex(flatFilePath, stamp, scratch.path(), beside, error);
    if (built.empty()) {
        return "";
    }
    errno = 0;
    if (WriteAt(beside, built, stamp, error)) {
        return beside;
    }
    if (!CannotWriteThere(errno)) {
        return "";
    }
    std::string cached = PathInCache(flatFilePath);
    std::error_code ignored;
    std::filesystem::create_directories(Directory(cached), ignored);
    return WriteAt(cached, built, stamp, error) ? cached : "";
}

std::unique_ptr<SearchIndex> SearchIndex::Open(const std::string& flatFilePath, std::string& error,
                                               bool* rebuilt) {
    if (rebuilt) {
        *rebuilt = false;
    }
    FlatFileStamp stamp;
    if (!StampOf(flatFilePath, stamp, error)) {
        return nullptr;
    }
    for (const std::string& path : {PathBeside(flatFilePath), PathInCache(flatFilePath)}) {
        sqlite3* db = nullptr;
        FlatFileStamp recorded;
        if (Trusted(path) &&
            sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            ReadStamp(db, recorded) && recorded == stamp) {
            return std::unique_ptr<SearchIndex>(new SearchIndex(db, path, flatFilePath));
        }
        sqlite3_close(db);
    }
    std::string path = Refresh(flatFilePath, error);
    sqlite3* db = nullptr;
    if (path.empty() ||
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        if (db) {
            error = path + ": " + sqlite3_errmsg(db) + ".";
        }
        sqlite3_close(db);
        return nullptr;
    }
    if (rebuilt) {
        *rebuilt = true;
    }
    return std::unique_ptr<SearchIndex>(new SearchIndex(db, path, flatFilePath));
}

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
    std::string ignored;
    file.open(flatFilePath_, ignored);
    for (PageRow& row : rows) {
        SearchHit hit{row.page, std::move(row.title), std::move(row.url), row.score, {}};
        std::string_view bytes = BytesOf(file, row.start, row.end);
        if (!bytes.empty()) {
            hit.snippet = SnippetOfBytes(bytes, row.firstRecord, query.terms);
        }
        hits.push_back(std::move(hit));
    }
    return hits;
}

std::vector<SearchHit> SearchIndex::search(const SearchQuery& query, size_t limit, size_t* total,
                                           const FlatFileModel& model) {
    std::vector<SearchHit> hits;
    for (PageRow& row : rankedPages(query, limit, total)) {
        SearchHit hit{row.page, std::move(row.title), std::move(row.url), row.score, {}};
        if (row.endRecord <= model.records().size()) {
            hit.snippet = SnippetOf(model, row.firstRecord, row.endRecord, query.terms);
        }
        hits.push_back(std::move(hit));
    }
    return hits;
}

}  // namespace gtrx
