#include "search/search_index.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "flatfile/flat_file_reader.h"
#include "flatfile/infobase_index.h"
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
        error = path + ": " + (fd < 0 ? std::strerror(errno) : "not a file") + ".";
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

// The page's bytes in the flat file: from its first record break to the next
// page's.
std::pair<int64_t, int64_t> PageBytes(const FlatFileModel& model, const InfobasePage& page,
                                      int64_t fileSize) {
    int64_t start = model.records()[page.firstRecord].offset;
    int64_t end =
        page.endRecord < model.records().size() ? model.records()[page.endRecord].offset : fileSize;
    return {start, end};
}

bool FillIndex(sqlite3* db, const FlatFileModel& model, const FlatFileStamp& stamp) {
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
    InfobaseIndex pages(model);
    for (uint32_t p = 0; p < pages.pages().size(); ++p) {
        const InfobasePage& shown = pages.pages()[p];
        std::string headings;
        std::string body;
        for (uint32_t r = shown.firstRecord; r < shown.endRecord; ++r) {
            std::string_view level = model.levelName(model.records()[r]);
            std::string& part = level == "Title" || HeadingLevel(level) ? headings : body;
            std::string recordText = model.recordText(r);
            if (!recordText.empty()) {
                (part.empty() ? part : part += '\n') += recordText;
            }
        }
        auto [start, end] = PageBytes(model, shown, stamp.size);
        text.bind(1, p + 1);
        text.bind(2, shown.title);
        text.bind(3, headings);
        text.bind(4, body);
        text.bind(5, shown.url);
        page.bind(1, p);
        page.bind(2, shown.title);
        page.bind(3, shown.url);
        page.bind(4, shown.firstRecord);
        page.bind(5, shown.endRecord);
        page.bind(6, start);
        page.bind(7, end);
        if (!text.run() || !page.run()) {
            return false;
        }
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

// The index built in memory and compacted: the bytes of its file, owned by
// SQLite (sqlite3_free). Null with error set on failure.
unsigned char* IndexImage(const std::string& path, const FlatFileModel& model,
                          const FlatFileStamp& stamp, sqlite3_int64* size, std::string& error) {
    sqlite3* db = nullptr;
    unsigned char* image = nullptr;
    if (sqlite3_open(":memory:", &db) == SQLITE_OK && FillIndex(db, model, stamp) &&
        sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr) == SQLITE_OK) {
        image = sqlite3_serialize(db, "main", size, 0);
    }
    if (!image) {
        error = path + ": " + (db ? sqlite3_errmsg(db) : "out of memory") + ".";
    }
    sqlite3_close(db);
    return image;
}

// Writes the index into a private file made in path's folder (with the flat
// file's permissions), which is then renamed over path. The file is written
// only through the descriptor that made it: in a folder that others can
// write to, its name could meanwhile lead elsewhere. False with error (and
// errno) set on failure.
bool WriteAt(const std::string& path, const FlatFileModel& model, const FlatFileStamp& stamp,
             std::string& error) {
    std::string temporary = path + ".tmp-XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = Directory(path) + ": " + std::strerror(errno) + ".";
        return false;
    }
    File file(fd, temporary);
    sqlite3_int64 size = 0;
    unsigned char* image = IndexImage(path, model, stamp, &size, error);
    bool ok = image != nullptr;
    try {
        if (ok) {
            file.write(std::string_view(reinterpret_cast<char*>(image), size));
            if (fchmod(fd, stamp.mode) != 0) {
                throw Error(ErrorKind::FileWrite, errno, temporary);
            }
            file.sync();
            file.close();
        }
    } catch (const Error& failure) {
        error = path + ": " + std::strerror(failure.systemError()) + ".";
        errno = failure.systemError();
        ok = false;
    }
    sqlite3_free(image);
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

std::string SearchIndex::Write(const std::string& flatFilePath, const FlatFileModel& model,
                               std::string& error) {
    FlatFileStamp stamp;
    if (!StampOf(flatFilePath, stamp, error)) {
        return "";
    }
    std::string beside = PathBeside(flatFilePath);
    errno = 0;
    if (WriteAt(beside, model, stamp, error)) {
        return beside;
    }
    if (!CannotWriteThere(errno)) {
        return "";
    }
    std::string cached = PathInCache(flatFilePath);
    std::error_code ignored;
    std::filesystem::create_directories(Directory(cached), ignored);
    return WriteAt(cached, model, stamp, error) ? cached : "";
}

std::string SearchIndex::Refresh(const std::string& flatFilePath, std::string& error) {
    std::unique_ptr<FlatFileModel> model = ReadInfobase(flatFilePath, error);
    return model ? Write(flatFilePath, *model, error) : "";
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

// The flat file mapped for reading the pages of hits: no copy of them, and
// only the pages read are touched.
class MappedFlatFile {
  public:
    explicit MappedFlatFile(const std::string& path) {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat status {};
        if (fd >= 0 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
            void* data =
                mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (data != MAP_FAILED) {
                data_ = data;
                size_ = static_cast<size_t>(status.st_size);
            }
        }
        if (fd >= 0) {
            close(fd);
        }
    }
    ~MappedFlatFile() {
        if (data_) {
            munmap(data_, size_);
        }
    }
    MappedFlatFile(const MappedFlatFile&) = delete;
    MappedFlatFile& operator=(const MappedFlatFile&) = delete;

    // Bytes [start, end), or nothing when the file no longer holds them.
    std::string_view bytes(int64_t start, int64_t end) const {
        if (start < 0 || end < start || static_cast<uint64_t>(end) > size_) {
            return {};
        }
        return {static_cast<const char*>(data_) + start, static_cast<size_t>(end - start)};
    }

  private:
    void* data_ = nullptr;
    size_t size_ = 0;
};

std::vector<SearchHit> SearchIndex::search(const SearchQuery& query, size_t limit, size_t* total) {
    std::vector<SearchHit> hits;
    std::vector<PageRow> rows = rankedPages(query, limit, total);
    MappedFlatFile file(flatFilePath_);
    for (PageRow& row : rows) {
        SearchHit hit{row.page, std::move(row.title), std::move(row.url), row.score, {}};
        std::string_view bytes = file.bytes(row.start, row.end);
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
