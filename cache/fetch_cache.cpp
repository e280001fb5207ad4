/*
 * Keeps each response as two SQLite rows, one in entries for its texts and numbers and one in
 * bodies for the compressed body, tied by the entry's id. Storing removes the old copy, evicts
 * entries of earlier runs if space is short and inserts the new rows, all in one transaction.
 * Those steps work on a local byte count, which replaces storedBytes_ only after the commit, so
 * the count in memory follows the file. The run number run_ decides what counts as fresh and what
 * may be evicted; beginRun or resumeRun must set it before anything is stored or confirmed, while
 * lookups work without it.
 */
#include "cache/fetch_cache.h"

#include "cache/body_compression.h"
#include "cache/cache_file.h"

namespace gtrx {
namespace {

using Code = CacheStatus::Code;

// What an entry costs beyond its texts and body: its numbers and SQLite's
// record header, roughly.
constexpr uint64_t kEntryOverhead = 64;

// The sum is written to the row as stored_size, and removal and eviction subtract that recorded
// number rather than computing it again. A body compressed to 1000 bytes with 200 bytes of texts
// counts as 64 + 1000 + 200 = 1264.
uint64_t EntrySize(const CachedResponse& response, std::string_view compressed) {
    return kEntryOverhead + compressed.size() + response.url.size() + response.finalUrl.size() +
           response.location.size() + response.nativeFileName.size() + response.etag.size() +
           response.lastModified.size() + response.contentType.size() + response.charset.size();
}

// These numbers are written to the file, so giving an enumerator another value would make existing
// rows match the wrong kind.
int64_t KindNumber(CacheKind kind) {
    return static_cast<int64_t>(kind);
}

CacheStatus NoRunStatus() {
    return CacheStatus(Code::NoRun, "No run is going on in the cache");
}

}  // namespace

std::string CachePathFor(std::string_view destination) {
    return std::string(destination) + ".cache";
}

// Members are initialised in the order the class declares them, so db_ already owns the connection
// when statements_ takes its pointer. The two declarations must stay in that order.
FetchCache::FetchCache(SqliteConnection db, std::string path, uint64_t byteLimit,
                       uint64_t storedBytes)
    : db_(std::move(db)),
      statements_(db_.get()),
      path_(std::move(path)),
      byteLimit_(byteLimit),
      storedBytes_(storedBytes) {}

FetchCache::Opened FetchCache::Open(const std::string& path, std::string_view destination,
                                    uint64_t byteLimit) {
    OpenedCacheFile file = OpenCacheFile(path, destination);
    if (!file.db) {
        return {nullptr, file.status};
    }
    // The total is counted once here and then kept up to date in memory. Over an empty table sum
    // gives NULL, which coalesce turns into 0.
    SqliteStatement total(file.db.get(), "SELECT coalesce(sum(stored_size), 0) FROM entries");
    int result = total.step();
    if (result != SQLITE_ROW) {
        return {nullptr, CacheFailure(file.db.get(), result, path, "read")};
    }
    uint64_t stored = static_cast<uint64_t>(total.integer(0));
    std::unique_ptr<FetchCache> cache(new FetchCache(std::move(file.db), path, byteLimit, stored));
    // The status is passed on as it came, since a cache can be returned with a code other than Ok
    // when a new file replaced an unusable one.
    return {std::move(cache), file.status};
}

CacheStatus FetchCache::store(const CachedResponse& response, std::string_view body) {
    if (run_ == 0) {
        return NoRunStatus();
    }
    // Compressing comes before the transaction because the size to make room for depends on the
    // compressed length, and the transaction need not stay open meanwhile.
    std::string compressed = CompressBody(body);
    uint64_t size = EntrySize(response, compressed);
    SqliteTransaction transaction(db_.get());
    if (transaction.begun() != SQLITE_OK) {
        return failure(transaction.begun(), "written");
    }
    uint64_t stored = storedBytes_;
    // The earlier copy goes first so that its bytes count as free. With a limit of 1000, 900
    // stored, an old copy of 300 and a new one of 350, removal leaves 600 and the new entry fits
    // at 950 without evicting anything.
    CacheStatus status = remove(response.kind, response.url, &stored);
    if (status.ok()) {
        status = makeRoom(size, &stored);
    }
    if (status.ok()) {
        status = insert(response, body, compressed, size);
    }
    // Returning without a commit gives up the removal and evictions made so far, so a document
    // refused with NoRoom still has its earlier copy.
    if (!status.ok()) {
        return status;
    }
    int result = transaction.commit();
    if (result != SQLITE_OK) {
        return failure(result, "written");
    }
    storedBytes_ = stored + size;
    return CacheStatus();
}

// Relies on there being at most one entry for a kind and url: a second returned row would be
// reported as a failure. Finding no entry is success and leaves *stored alone.
CacheStatus FetchCache::remove(CacheKind kind, std::string_view url, uint64_t* stored) {
    int64_t id = 0;
    {
        SqliteStatement take(statements_,
                             "DELETE FROM entries WHERE kind = ? AND url = ? "
                             "RETURNING id, stored_size");
        take.bind(1, KindNumber(kind)).bindText(2, url);
        int result = take.step();
        if (result == SQLITE_ROW) {
            id = take.integer(0);
            *stored -= static_cast<uint64_t>(take.integer(1));
            // The deleted row is handed back before the statement has ended. This step brings it
            // to SQLITE_DONE, so the check below serves both cases, an entry deleted and none
            // found.
            result = take.step();
        }
        if (result != SQLITE_DONE) {
            return failure(result, "written");
        }
    }
    return id == 0 ? CacheStatus() : removeBody(id);
}

// Deleting nothing also ends in SQLITE_DONE, so an entry without a body row is no failure.
CacheStatus FetchCache::removeBody(int64_t id) {
    SqliteStatement take(statements_, "DELETE FROM bodies WHERE entry = ?");
    int result = take.bind(1, id).step();
    return result == SQLITE_DONE ? CacheStatus() : failure(result, "written");
}

// Works in two passes: leastUseful only picks the ids, and the deletes start once it is known that
// they free enough. *stored is changed only on success.
CacheStatus FetchCache::makeRoom(uint64_t incoming, uint64_t* stored) {
    if (*stored + incoming <= byteLimit_) {
        return CacheStatus();
    }
    std::vector<int64_t> evicted;
    uint64_t left = *stored;
    CacheStatus status = leastUseful(incoming, &evicted, &left);
    if (!status.ok()) {
        return status;
    }
    // Reached with every entry of earlier runs already counted out. With a limit of 1000, 700
    // bytes from the run going on, 200 from older runs and 400 incoming, 700 + 400 is still too
    // much.
    if (left + incoming > byteLimit_) {
        return CacheStatus(Code::NoRoom, "The cache file " + path_ + " has no room for " +
                                             std::to_string(incoming) + " more bytes");
    }
    for (int64_t id : evicted) {
        SqliteStatement evict(statements_, "DELETE FROM entries WHERE id = ?");
        int result = evict.bind(1, id).step();
        if (result != SQLITE_DONE) {
            return failure(result, "written");
        }
        if (CacheStatus status = removeBody(id); !status.ok()) {
            return status;
        }
    }
    *stored = left;
    return CacheStatus();
}

// Entries stored or confirmed by the run going on carry run_ and so are never picked. With a limit
// of 1000, *left at 900 and 300 incoming, oldest entries of 150 and 100 bring the sum from 1200 to
// 1050 and then 950, and the walk stops with two ids.
CacheStatus FetchCache::leastUseful(uint64_t incoming, std::vector<int64_t>* ids, uint64_t* left) {
    SqliteStatement oldest(statements_,
                           "SELECT id, stored_size FROM entries WHERE run < ? "
                           "ORDER BY run, fetched_at, id");
    oldest.bind(1, run_);
    int result = SQLITE_ROW;
    // The size is tested before the step, so no row is read that need not go. Stopping because
    // there is enough room leaves result at SQLITE_ROW, which is why the return accepts it beside
    // SQLITE_DONE.
    while (*left + incoming > byteLimit_ && (result = oldest.step()) == SQLITE_ROW) {
        ids->push_back(oldest.integer(0));
        *left -= static_cast<uint64_t>(oldest.integer(1));
    }
    return result == SQLITE_ROW || result == SQLITE_DONE ? CacheStatus() : failure(result, "read");
}

// The uncompressed body is needed only for its length, kept as body_size; the bytes written are
// the compressed ones. The run recorded is run_, whatever response says.
CacheStatus FetchCache::insert(const CachedResponse& response, std::string_view body,
                               std::string_view compressed, uint64_t size) {
    SqliteStatement add(statements_,
                        "INSERT INTO entries (kind, url, final_url, status, location, native_name, "
                        "etag, last_modified, source_size, content_type, charset, fetched_at, run, "
                        "verdict, body_size, stored_size) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The numbers follow the column list above, so a new column needs its place in the list, the
    // placeholders and these calls alike.
    add.bind(1, KindNumber(response.kind))
        .bindText(2, response.url)
        .bindText(3, response.finalUrl)
        .bind(4, response.status)
        .bindText(5, response.location)
        .bindText(6, response.nativeFileName)
        .bindText(7, response.etag)
        .bindText(8, response.lastModified)
        .bind(9, response.sourceSize)
        .bindText(10, response.contentType)
        .bindText(11, response.charset)
        .bind(12, response.fetchedAt)
        .bind(13, run_)
        .bind(14, response.verdict)
        .bind(15, static_cast<int64_t>(body.size()))
        .bind(16, static_cast<int64_t>(size));
    int result = add.step();
    if (result != SQLITE_DONE) {
        return failure(result, "written");
    }
    SqliteStatement addBody(statements_, "INSERT INTO bodies (entry, data) VALUES (?, ?)");
    // The rowid is that of the connection's latest insert, so no other insert may come between the
    // entry and its body.
    result = addBody.bind(1, sqlite3_last_insert_rowid(db_.get())).bindBlob(2, compressed).step();
    return result == SQLITE_DONE ? CacheStatus() : failure(result, "written");
}

namespace {

// The columns of an entry that find and the listings read, in this order.
constexpr char kEntryColumns[] =
    "url, final_url, status, location, native_name, etag, last_modified, source_size, "
    "content_type, charset, fetched_at, body_size, run, verdict";

// Reads by position, in the order of kEntryColumns; the two must change together.
CachedResponse ReadEntry(const SqliteStatement& row, CacheKind kind, int64_t run) {
    CachedResponse out;
    out.kind = kind;
    out.url = row.text(0);
    out.finalUrl = row.text(1);
    out.status = static_cast<int>(row.integer(2));
    out.location = row.text(3);
    out.nativeFileName = row.text(4);
    out.etag = row.text(5);
    out.lastModified = row.text(6);
    out.sourceSize = row.integer(7);
    out.contentType = row.text(8);
    out.charset = row.text(9);
    out.fetchedAt = row.integer(10);
    out.bodySize = static_cast<uint64_t>(row.integer(11));
    // Before a run is set run_ is 0, and then no entry counts as fetched by this run.
    out.fetchedThisRun = run != 0 && row.integer(12) == run;
    out.verdict = static_cast<int>(row.integer(13));
    return out;
}

}  // namespace

CacheStatus FetchCache::find(CacheKind kind, std::string_view url, CachedResponse* out) {
    SqliteStatement read(statements_, std::string("SELECT ") + kEntryColumns +
                                          " FROM entries WHERE kind = ? AND url = ?");
    read.bind(1, KindNumber(kind)).bindText(2, url);
    int result = read.step();
    if (result != SQLITE_ROW) {
        return result == SQLITE_DONE ? CacheStatus(Code::NotFound, "Not in the cache")
                                     : failure(result, "read");
    }
    *out = ReadEntry(read, kind, run_);
    return CacheStatus();
}

// beginRun raises the number by exactly one, so the run before is run_ - 1. In run 7 this lists
// entries marked 6; one already confirmed is marked 7 and drops out, and one last touched in run 5
// is not listed.
CacheStatus FetchCache::leftByThisRun(CacheKind kind, std::vector<CachedResponse>* out) {
    if (run_ == 0) {
        return NoRunStatus();
    }
    SqliteStatement read(statements_, std::string("SELECT ") + kEntryColumns +
                                          " FROM entries WHERE kind = ? AND run = ? ORDER BY id");
    read.bind(1, KindNumber(kind)).bind(2, run_ - 1);
    int result;
    while ((result = read.step()) == SQLITE_ROW) {
        out->push_back(ReadEntry(read, kind, run_));
    }
    return result == SQLITE_DONE ? CacheStatus() : failure(result, "read");
}

CacheStatus FetchCache::everyEntry(std::vector<CachedResponse>* out) {
    SqliteStatement read(statements_,
                         std::string("SELECT ") + kEntryColumns + ", kind FROM entries");
    int result;
    while ((result = read.step()) == SQLITE_ROW) {
        // kind follows the 14 shared columns, numbered 0 to 13, so a column added to them moves
        // this index.
        out->push_back(ReadEntry(read, static_cast<CacheKind>(read.integer(14)), run_));
    }
    return result == SQLITE_DONE ? CacheStatus() : failure(result, "read");
}

CacheStatus FetchCache::body(CacheKind kind, std::string_view url, std::string* out) {
    bool whole = false;
    {
        // The blob is used while its row is current, and the block ends the statement before
        // forget deletes that row. The join also gives NotFound for an entry that has no body row.
        SqliteStatement read(statements_,
                             "SELECT data, body_size FROM entries JOIN bodies ON entry = id "
                             "WHERE kind = ? AND url = ?");
        read.bind(1, KindNumber(kind)).bindText(2, url);
        int result = read.step();
        if (result != SQLITE_ROW) {
            return result == SQLITE_DONE ? CacheStatus(Code::NotFound, "Not in the cache")
                                         : failure(result, "read");
        }
        whole = UncompressBody(read.blob(0), static_cast<uint64_t>(read.integer(1)), *out);
    }
    if (whole) {
        return CacheStatus();
    }
    // Corrupt is reported only once the entry is really gone; if deleting it fails, the caller
    // gets that failure instead.
    CacheStatus forgotten = forget(kind, url);
    return forgotten.ok()
               ? CacheStatus(Code::Corrupt, "The cache file " + path_ + " held a damaged copy of " +
                                                std::string(url) + "; it is forgotten")
               : forgotten;
}

// The transaction makes the entry and its body go together. It must not be called inside another
// one, since SQLite does not nest BEGIN.
CacheStatus FetchCache::forget(CacheKind kind, std::string_view url) {
    SqliteTransaction transaction(db_.get());
    uint64_t stored = storedBytes_;
    CacheStatus status = transaction.begun() == SQLITE_OK ? remove(kind, url, &stored)
                                                          : failure(transaction.begun(), "written");
    if (!status.ok()) {
        return status;
    }
    int result = transaction.commit();
    if (result != SQLITE_OK) {
        return failure(result, "written");
    }
    storedBytes_ = stored;
    return CacheStatus();
}

// A single UPDATE is atomic by itself, so no transaction is opened here, which lets confirmAll
// call this within its own. The entry's size does not change, so neither does storedBytes_.
CacheStatus FetchCache::confirm(CacheKind kind, std::string_view url, int64_t fetchedAt,
                                int verdict) {
    if (run_ == 0) {
        return NoRunStatus();
    }
    SqliteStatement mark(statements_,
                         "UPDATE entries SET run = ?, fetched_at = ?, verdict = ? "
                         "WHERE kind = ? AND url = ?");
    mark.bind(1, run_)
        .bind(2, fetchedAt)
        .bind(3, verdict)
        .bind(4, KindNumber(kind))
        .bindText(5, url);
    int result = mark.step();
    if (result != SQLITE_DONE) {
        return failure(result, "written");
    }
    // SQLite counts rows matched by an UPDATE even when their values stay the same, so 0 means
    // that no such entry exists and confirming twice is Ok.
    return sqlite3_changes(db_.get()) == 0 ? CacheStatus(Code::NotFound, "Not in the cache")
                                           : CacheStatus();
}

CacheStatus FetchCache::confirmAll(const std::vector<CachedResponse>& entries) {
    if (run_ == 0) {
        return NoRunStatus();
    }
    SqliteTransaction transaction(db_.get());
    if (transaction.begun() != SQLITE_OK) {
        return failure(transaction.begun(), "written");
    }
    for (const CachedResponse& entry : entries) {
        CacheStatus status = confirm(entry.kind, entry.url, entry.fetchedAt, entry.verdict);
        // An entry listed earlier may since have been evicted by a store, so its absence is passed
        // over. Any other failure returns before the commit, and none of the entries is confirmed.
        if (!status.ok() && status.code() != Code::NotFound) {
            return status;
        }
    }
    int result = transaction.commit();
    return result == SQLITE_OK ? CacheStatus() : failure(result, "written");
}

// Run 0 means that no run was ever begun. A state row that cannot be read gives nothing as well.
std::optional<CachedRun> FetchCache::lastRun() {
    SqliteStatement read(statements_, "SELECT run, run_start, run_finished FROM state");
    if (read.step() != SQLITE_ROW || read.integer(0) == 0) {
        return std::nullopt;
    }
    return CachedRun{read.text(1), read.integer(2) != 0};
}

// Raising and reading the number in one statement keeps them in step. The first run gets a number
// above the 0 that stands for none, and entries of earlier runs become open to eviction.
CacheStatus FetchCache::beginRun(std::string_view start) {
    SqliteStatement begin(statements_,
                          "UPDATE state SET run = run + 1, run_start = ?, run_finished = 0 "
                          "RETURNING run");
    int result = begin.bindText(1, start).step();
    if (result != SQLITE_ROW) {
        return failure(result, "written");
    }
    int64_t run = begin.integer(0);
    // The UPDATE is complete only at SQLITE_DONE, so run_ is taken over after this step; a failure
    // leaves it as it was.
    result = begin.step();
    if (result != SQLITE_DONE) {
        return failure(result, "written");
    }
    run_ = run;
    return CacheStatus();
}

// Takes up the recorded number again and writes nothing, so entries already marked with it count
// as fetched by this run and stay protected from eviction. The text start must match exactly.
CacheStatus FetchCache::resumeRun(std::string_view start) {
    SqliteStatement read(statements_, "SELECT run, run_start, run_finished FROM state");
    int result = read.step();
    if (result != SQLITE_ROW) {
        return failure(result, "read");
    }
    if (read.integer(0) == 0 || read.integer(2) != 0 || read.text(1) != start) {
        return CacheStatus(Code::NoRun, "The cache file " + path_ + " holds no unfinished run of " +
                                            std::string(start));
    }
    run_ = read.integer(0);
    return CacheStatus();
}

// run_ keeps its number afterwards, so find still marks this run's entries as fetchedThisRun.
CacheStatus FetchCache::finishRun() {
    if (run_ == 0) {
        return NoRunStatus();
    }
    int result = ExecuteSql(db_.get(), "UPDATE state SET run_finished = 1");
    return result == SQLITE_OK ? CacheStatus() : failure(result, "written");
}

CacheStatus FetchCache::failure(int result, std::string_view doing) const {
    return CacheFailure(db_.get(), result, path_, doing);
}

}  // namespace gtrx
