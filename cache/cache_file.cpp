#include "cache/cache_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/shared_folder.h"

namespace gtrx {
namespace {

using Code = CacheStatus::Code;

// "GTXC" in the file's header: a SQLite file of anything else is no cache.
constexpr int kApplicationId = 0x47545843;
// Raised whenever the schema changes; a file of another version is set aside.
constexpr int kVersion = 3;

constexpr char kSchema[] = R"(
CREATE TABLE state(
    only INTEGER PRIMARY KEY CHECK (only = 1),
    destination TEXT NOT NULL,
    run INTEGER NOT NULL,           -- the last run's number, 0 before the first
    run_start TEXT NOT NULL,
    run_finished INTEGER NOT NULL
) STRICT;
CREATE TABLE entries(
    id INTEGER PRIMARY KEY,
    kind INTEGER NOT NULL,
    url TEXT NOT NULL,
    final_url TEXT NOT NULL,
    status INTEGER NOT NULL,
    location TEXT NOT NULL,         -- of a redirection
    native_name TEXT NOT NULL,
    etag TEXT NOT NULL,
    last_modified TEXT NOT NULL,
    source_size INTEGER NOT NULL,
    content_type TEXT NOT NULL,
    charset TEXT NOT NULL,
    fetched_at INTEGER NOT NULL,
    run INTEGER NOT NULL,           -- the run that last fetched or confirmed it
    verdict INTEGER NOT NULL,       -- what the caller made of it in that run
    body_size INTEGER NOT NULL,     -- uncompressed
    stored_size INTEGER NOT NULL,   -- what counts against the byte limit
    UNIQUE (kind, url)
) STRICT;
-- Apart, so that confirming an entry rewrites its few numbers, not its body.
CREATE TABLE bodies(
    entry INTEGER PRIMARY KEY,      -- the id of its entry
    data BLOB NOT NULL              -- a zlib stream
) STRICT;
CREATE INDEX entries_by_use ON entries(run, fetched_at);
)";

// The companions SQLite keeps beside a database file while it is in use.
constexpr const char* kJournals[] = {"-wal", "-journal"};
constexpr char kSharedMemory[] = "-shm";
constexpr char kAsideSuffix[] = ".old";

bool IsSetAside(Code code) {
    return code == Code::Corrupt || code == Code::OtherVersion || code == Code::OtherDestination;
}

CacheStatus Unusable(Code code, const std::string& path, const std::string& why) {
    return CacheStatus(code, "The cache file " + path + " " + why);
}

// One integer that a statement without parameters returns; -1 on failure.
int64_t QueryInteger(sqlite3* db, const char* sql, int* result) {
    SqliteStatement query(db, sql);
    *result = query.step();
    if (*result != SQLITE_ROW) {
        return -1;
    }
    *result = SQLITE_OK;
    return query.integer(0);
}

CacheStatus CreateSchema(sqlite3* db, const std::string& path, std::string_view destination) {
    SqliteTransaction transaction(db);
    int result = transaction.begun();
    if (result == SQLITE_OK) {
        result = ExecuteSql(db, kSchema);
    }
    if (result == SQLITE_OK) {
        char pragmas[100];
        std::snprintf(pragmas, sizeof pragmas, "PRAGMA application_id=%d; PRAGMA user_version=%d",
                      kApplicationId, kVersion);
        result = ExecuteSql(db, pragmas);
    }
    if (result == SQLITE_OK) {
        SqliteStatement state(db, "INSERT INTO state VALUES (1, ?, 0, '', 1)");
        result = state.bindText(1, destination).step();
        result = result == SQLITE_DONE ? transaction.commit() : result;
    }
    return result == SQLITE_OK ? CacheStatus() : CacheFailure(db, result, path, "created");
}

// What the header says the file is: a cache of this version (or a new file,
// *fresh), or something to set aside. Reads only.
CacheStatus CheckIdentity(sqlite3* db, const std::string& path, bool* fresh) {
    int result = SQLITE_OK;
    int64_t application = QueryInteger(db, "PRAGMA application_id", &result);
    int64_t version = result == SQLITE_OK ? QueryInteger(db, "PRAGMA user_version", &result) : 0;
    int64_t objects =
        result == SQLITE_OK ? QueryInteger(db, "SELECT count(*) FROM sqlite_schema", &result) : 0;
    if (result != SQLITE_OK) {
        return CacheFailure(db, result, path, "read");
    }
    *fresh = application == 0 && objects == 0;
    if (*fresh) {
        return CacheStatus();
    }
    if (application != kApplicationId) {
        return Unusable(Code::Corrupt, path, "is not a cache file");
    }
    if (version != kVersion) {
        return Unusable(Code::OtherVersion, path,
                        "was written by another version of the program (cache version " +
                            std::to_string(version) + ", this one reads " +
                            std::to_string(kVersion) + ")");
    }
    return CacheStatus();
}

// SQLite's own check of the file's structure: every page and index in place.
CacheStatus CheckStructure(sqlite3* db, const std::string& path) {
    SqliteStatement check(db, "PRAGMA quick_check(1)");
    int result = check.step();
    if (result != SQLITE_ROW) {
        return CacheFailure(db, result, path, "read");
    }
    std::string verdict = check.text(0);
    if (verdict != "ok") {
        return Unusable(Code::Corrupt, path, "is damaged (" + verdict + ")");
    }
    return CacheStatus();
}

CacheStatus CheckDestination(sqlite3* db, const std::string& path, std::string_view destination) {
    SqliteStatement read(db, "SELECT destination FROM state");
    int result = read.step();
    if (result != SQLITE_ROW) {
        return result == SQLITE_DONE ? Unusable(Code::Corrupt, path, "is damaged (no state)")
                                     : CacheFailure(db, result, path, "read");
    }
    std::string owner = read.text(0);
    if (owner != destination) {
        return Unusable(Code::OtherDestination, path, "belongs to the flat file " + owner);
    }
    return CacheStatus();
}

// Holds the file for this connection alone, from its first read on. The
// exclusive lock also keeps the WAL's index in memory, so no "-shm" file is
// made.
CacheStatus TakeFile(sqlite3* db, const std::string& path) {
    if (sqlite3_db_readonly(db, "main") == 1) {
        return CacheStatus(Code::ReadOnly, "The cache file " + path + " cannot be written");
    }
    int result = ExecuteSql(db, "PRAGMA locking_mode=EXCLUSIVE");
    return result == SQLITE_OK ? CacheStatus() : CacheFailure(db, result, path, "opened");
}

// Switches the file to WAL: the first change made to it.
CacheStatus UseWal(sqlite3* db, const std::string& path) {
    SqliteStatement wal(db, "PRAGMA journal_mode=WAL");
    int result = wal.step();
    if (result == SQLITE_ROW && wal.text(0) != "wal") {
        return CacheStatus(Code::IoError, "The cache file " + path + " cannot keep a WAL");
    }
    if (result == SQLITE_ROW) {
        // Commits flushed at checkpoints only, which come every 32 MB of
        // WAL (each flushes twice); the WAL cut back after a large body
        // rather than left at its size.
        result = ExecuteSql(db,
                            "PRAGMA synchronous=NORMAL; PRAGMA journal_size_limit=4194304; "
                            "PRAGMA wal_autocheckpoint=8192");
    }
    return result == SQLITE_OK ? CacheStatus() : CacheFailure(db, result, path, "opened");
}

// The name under which SQLite is to open path in a folder that others may
// write to: SQLite then follows no link, but it refuses one anywhere in the
// name, so the folder's own links are resolved first.
std::string NameInSharedFolder(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    char real[PATH_MAX];
    if (!::realpath(folder.empty() ? "/" : folder.c_str(), real)) {
        return path;  // SQLite reports the folder's failure
    }
    return std::string(real) + "/" + path.substr(slash + 1);
}

CacheStatus Untrusted(const std::string& path, const std::string& file, int error) {
    std::string what = error == ELOOP ? " is a link" : " is not this user's own file with one name";
    return CacheStatus(Code::IoError,
                       "The cache file " + path + " could not be opened: " + file + what +
                           " in a folder that other users can write to",
                       error);
}

// In a folder that others may write to, the file and the journals SQLite
// keeps beside it are used only when they are this user's own: SQLite opens
// them by name (following no link), and would write the cache into a file
// that another user planted there, or replay a journal of theirs into it.
// Checked before the first read and again once every journal is open, so
// that one planted in between is caught too.
CacheStatus CheckOwnFiles(const std::string& name, const std::string& path) {
    for (const char* suffix : {"", kJournals[0], kJournals[1]}) {
        struct stat info;
        if (::lstat((name + suffix).c_str(), &info) == 0 && !IsOwnLoneFile(info)) {
            return Untrusted(path, path + suffix, S_ISLNK(info.st_mode) ? ELOOP : EPERM);
        }
    }
    return CacheStatus();
}

// Opens the connection to the file; in a folder that others may write to,
// SQLite follows no link.
CacheStatus Connect(const std::string& name, const std::string& path, bool shared,
                    SqliteConnection* db) {
    sqlite3* handle = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | (shared ? SQLITE_OPEN_NOFOLLOW : 0);
    int result = sqlite3_open_v2(name.c_str(), &handle, flags, nullptr);
    db->reset(handle);
    if (result == SQLITE_OK) {
        return CacheStatus();
    }
    if (sqlite3_extended_errcode(handle) == SQLITE_CANTOPEN_SYMLINK) {
        return Untrusted(path, path, ELOOP);
    }
    return CacheFailure(handle, result, path, "opened");
}

// Makes the open file ready for use: held, checked, in WAL mode, with its
// schema when it is new.
CacheStatus Prepare(sqlite3* db, const std::string& path, std::string_view destination) {
    bool fresh = false;
    CacheStatus status = TakeFile(db, path);
    if (status.ok()) {
        status = CheckIdentity(db, path, &fresh);
    }
    if (status.ok() && fresh) {
        // Each store writes a few pages to the WAL (the entry, its indexes,
        // its body): small pages cost a small document little.
        int result = ExecuteSql(db, "PRAGMA page_size=1024");
        status = result == SQLITE_OK ? CacheStatus() : CacheFailure(db, result, path, "created");
    }
    if (status.ok()) {
        status = UseWal(db, path);
    }
    if (status.ok() && fresh) {
        status = CreateSchema(db, path, destination);
    }
    if (status.ok()) {
        status = CheckStructure(db, path);
    }
    if (status.ok()) {
        status = CheckDestination(db, path, destination);
    }
    return status;
}

OpenedCacheFile TryOpen(const std::string& path, std::string_view destination) {
    bool shared = InSharedFolder(path);
    std::string name = shared ? NameInSharedFolder(path) : path;
    SqliteConnection db;
    CacheStatus status = shared ? CheckOwnFiles(name, path) : CacheStatus();
    if (status.ok()) {
        status = Connect(name, path, shared, &db);
    }
    if (status.ok()) {
        status = Prepare(db.get(), path, destination);
    }
    if (status.ok() && shared) {
        status = CheckOwnFiles(name, path);
        if (!status.ok()) {
            // Nothing of another user's journal goes into the file.
            sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        }
    }
    if (!status.ok()) {
        return {nullptr, status};
    }
    return {std::move(db), CacheStatus()};
}

// Renames from (a file or a journal) to to: 0 when done or when there was
// nothing, else errno.
int Rename(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0 || errno == ENOENT ? 0 : errno;
}

// Moves the file with its journals to path + ".old", where SQLite finds them
// together, over an earlier one set aside.
CacheStatus SetAside(const std::string& path, const CacheStatus& why) {
    std::string aside = path + kAsideSuffix;
    for (const char* journal : kJournals) {
        ::unlink((aside + journal).c_str());
    }
    ::unlink((aside + kSharedMemory).c_str());
    int error = std::rename(path.c_str(), aside.c_str()) == 0 ? 0 : errno;
    for (const char* journal : kJournals) {
        error = error ? error : Rename(path + journal, aside + journal);
    }
    if (error != 0) {
        Code code =
            error == EROFS || error == EACCES || error == EPERM ? Code::ReadOnly : Code::IoError;
        return CacheStatus(
            code, why.message() + "; it could not be set aside: " + std::strerror(error), error);
    }
    ::unlink((path + kSharedMemory).c_str());
    return CacheStatus(why.code(), why.message() + "; it was set aside as " + aside +
                                       " and the run starts with an empty cache");
}

}  // namespace

OpenedCacheFile OpenCacheFile(const std::string& path, std::string_view destination) {
    OpenedCacheFile opened = TryOpen(path, destination);
    if (!IsSetAside(opened.status.code())) {
        return opened;
    }
    CacheStatus aside = SetAside(path, opened.status);
    if (!IsSetAside(aside.code())) {
        return {nullptr, aside};
    }
    OpenedCacheFile fresh = TryOpen(path, destination);
    if (fresh.db) {
        fresh.status = aside;
    }
    return fresh;
}

CacheStatus CacheFailure(sqlite3* db, int result, const std::string& path, std::string_view doing) {
    int primary = result & 0xff;
    // errno tells only of a call that just failed in the file system.
    int error = db && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN ||
                       primary == SQLITE_FULL || primary == SQLITE_READONLY)
                    ? sqlite3_system_errno(db)
                    : 0;
    Code code = Code::IoError;
    if (primary == SQLITE_FULL || error == ENOSPC || error == EFBIG || error == EDQUOT) {
        code = Code::DiskFull;
    } else if (primary == SQLITE_READONLY || error == EROFS || error == EACCES || error == EPERM) {
        code = Code::ReadOnly;
    } else if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
        code = Code::InUse;
    } else if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
        code = Code::Corrupt;
    }
    std::string subject = "The cache file " + path;
    if (code == Code::Corrupt) {
        return CacheStatus(code, subject + " is damaged (" + sqlite3_errstr(result) + ")");
    }
    std::string reason = code == Code::InUse ? "another run is using it"
                         : error != 0        ? std::strerror(error)
                                             : sqlite3_errstr(result);
    return CacheStatus(code, subject + " could not be " + std::string(doing) + ": " + reason,
                       error);
}

}  // namespace gtrx
