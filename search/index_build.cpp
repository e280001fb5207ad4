#include "search/index_build.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "foundation/error.h"
#include "foundation/file.h"
#include "search/search_index.h"

namespace gtrx {
namespace {

constexpr size_t kStampBytes = 64 * 1024;

constexpr char kSchema[] =
    "CREATE VIRTUAL TABLE text USING fts5(title, headings, body, url, content='', "
    "tokenize='unicode61 remove_diacritics 2');"
    "CREATE TABLE pages(page INTEGER PRIMARY KEY, title TEXT, url TEXT, first_record INTEGER, "
    "end_record INTEGER, start INTEGER, end INTEGER);"
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value) WITHOUT ROWID;";

// Building needs no journal: a failed build is thrown away. The caches
// stay small, as the index is written a page of the flat file at a time
// while the run that writes the file goes on: SQLite's pages (256 KB) and
// the terms held before they are written (256 KB instead of 1 MB); the
// file system holds the rest, which costs no time here.
constexpr char kBuildSettings[] =
    "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-256;";
constexpr char kTermsHeld[] = "INSERT INTO text(text, rank) VALUES('hashsize', 262144)";

std::string Directory(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// The system's error for path, worded "path: reason.".
Status WriteFailure(const std::string& path, int error) {
    return Status::Worded(ErrorKind::FileWrite, path + ": " + std::strerror(error) + ".", error,
                          path);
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

// Copies the built index into a private file made in path's folder (with
// the flat file's permissions), which is then renamed over path. The file
// is written only through the descriptor that made it: in a folder that
// others can write to, its name could meanwhile lead elsewhere. A worded
// failure (FileWrite, with the system's error) when it cannot be placed.
Status WriteAt(const std::string& path, const std::string& built, const FlatFileStamp& stamp) {
    std::string temporary = path + ".tmp-XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return WriteFailure(Directory(path), errno);
    }
    File file(fd, temporary);
    Status written;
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
        written = WriteFailure(path, failure.systemError());
    }
    if (written.ok() && rename(temporary.c_str(), path.c_str()) != 0) {
        written = WriteFailure(path, errno);
    }
    if (!written.ok()) {
        unlink(temporary.c_str());
    }
    return written;
}

bool CannotWriteThere(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

}  // namespace

uint64_t Fnv1a(const char* data, size_t size, uint64_t hash) {
    for (size_t i = 0; i < size; ++i) {
        hash = (hash ^ static_cast<unsigned char>(data[i])) * 1099511628211ull;
    }
    return hash;
}

Result<FlatFileStamp> StampOf(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        int error = fd < 0 ? errno : 0;
        if (fd >= 0) {
            close(fd);
        }
        return Status::Worded(
            ErrorKind::FileOpen,
            error ? path + ": " + std::strerror(error) + "." : path + " is not a file.", error,
            path);
    }
    FlatFileStamp stamp;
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
    return stamp;
}

IndexBuild::IndexBuild() {
    ok_ = begin();
}

IndexBuild::~IndexBuild() {
    text_.reset();
    page_.reset();
    sqlite3_close(db_);
    std::error_code ignored;
    if (!folder_.empty()) {
        std::filesystem::remove_all(folder_, ignored);
    }
}

bool IndexBuild::begin() {
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern =
        std::string(temporary && *temporary ? temporary : "/tmp") + "/gatherix-index-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        folderFailure_ = WriteFailure(Directory(pattern), errno);
        return false;
    }
    folder_ = pattern;
    if (sqlite3_open((folder_ + "/building").c_str(), &db_) != SQLITE_OK ||
        sqlite3_exec(db_, kBuildSettings, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db_, kTermsHeld, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return false;
    }
    text_ = std::make_unique<Statement>(
        db_, "INSERT INTO text(rowid, title, headings, body, url) VALUES(?,?,?,?,?)");
    page_ = std::make_unique<Statement>(db_, "INSERT INTO pages VALUES(?,?,?,?,?,?,?)");
    return text_->ok() && page_->ok();
}

bool IndexBuild::add(const PageRead& page) {
    ok_ = ok_ && InsertPage(*text_, *page_, page);
    return ok_;
}

Status IndexBuild::failed(const std::string& indexPath) const {
    if (!folderFailure_.ok()) {
        return folderFailure_;
    }
    return Status::Worded(ErrorKind::FileWrite,
                          indexPath + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory") + ".", 0,
                          indexPath);
}

// The stamp, then the text table merged into one segment, then the file
// compacted into built.
bool IndexBuild::complete(const FlatFileStamp& stamp, const std::string& built) {
    Statement meta(db_, "INSERT INTO meta VALUES(?,?)");
    if (!meta.ok()) {
        return false;
    }
    const std::pair<const char*, int64_t> entries[] = {
        {"version", kIndexFormatVersion},
        {"size", stamp.size},
        {"changed", stamp.changed},
        {"head", stamp.head},
        {"tail", stamp.tail},
    };
    for (auto [key, value] : entries) {
        meta.bind(1, key);
        meta.bind(2, value);
        if (!meta.run()) {
            return false;
        }
    }
    if (sqlite3_exec(db_, "INSERT INTO text(text) VALUES('optimize'); COMMIT", nullptr, nullptr,
                     nullptr) != SQLITE_OK) {
        return false;
    }
    Statement compact(db_, "VACUUM INTO ?");
    compact.bind(1, built);
    return compact.ok() && compact.run();
}

Result<std::string> IndexBuild::place(const std::string& flatFilePath, const FlatFileStamp& stamp) {
    std::string beside = SearchIndex::PathBeside(flatFilePath);
    std::string built = folder_ + "/index";
    if (!ok_ || !complete(stamp, built)) {
        ok_ = false;
        return failed(beside);
    }
    Status written = WriteAt(beside, built, stamp);
    if (written.ok()) {
        return beside;
    }
    if (!CannotWriteThere(written.systemError())) {
        return written;
    }
    std::string cached = SearchIndex::PathInCache(flatFilePath);
    std::error_code ignored;
    std::filesystem::create_directories(Directory(cached), ignored);
    written = WriteAt(cached, built, stamp);
    if (!written.ok()) {
        return written;
    }
    return cached;
}

}  // namespace gtrx
