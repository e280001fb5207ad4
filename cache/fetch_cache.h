// The fetch cache of a destination: what runs fetched, kept beside the flat
// file, so that a later run asks servers only whether a document changed (an
// update) and a run that was killed goes on where it stopped (a resume).
//
// One SQLite file per destination (CachePathFor), in WAL mode. An open
// FetchCache holds it exclusively, so a second run on the same destination
// is told InUse. The file keeps:
// - one entry per URL asked for, documents and robots files apart: the final
//   URL after redirects, the status (and the location of a redirection), the
//   name the document had at its source, the validators, the content type and
//   character set, the time of the fetch, the run that last fetched or
//   confirmed it, and the body as received, compressed with zlib;
// - the destination it belongs to;
// - the last run: what it gathers (a text the caller composes) and whether
//   it finished. The entries fetched or confirmed by that run are the ones
//   fetchedThisRun, which a resumed run serves without asking the server.
//
// Every change is one transaction, so a process killed at any moment leaves a
// consistent file holding everything stored before the kill (the entry being
// stored at that moment is lost whole). After a power loss it is consistent
// too, but may lack the last few entries (commits are not flushed one by one).
//
// Size: the bytes an entry takes (its compressed body and its texts) are
// counted, and their sum is kept within the limit given at open by evicting
// the entries least useful: those of the oldest runs first, and of one run
// those fetched earliest first. An entry of the run in progress is never
// evicted to make room for another: a store that would need that is refused
// with NoRoom, which is no failure of the cache (the document is simply not
// kept). The file itself is larger than the sum by SQLite's own structure.
//
// Failures are CacheStatus values; only running out of memory raises
// (std::bad_alloc, as everywhere in the program). A FetchCache is used from
// one thread. Nothing in it is process-wide.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cache/cache_status.h"
#include "cache/sqlite_statement.h"

namespace gtrx {

// The cache file of the flat file at destination: its path with ".cache"
// added. Added rather than put in place of the extension, so that it never
// meets the flat file, the definition file ("site.DEF") or another flat
// file of the same folder ("site.vff" and "site.txt").
std::string CachePathFor(std::string_view destination);

enum class CacheKind {
    Document = 0,  // a document or an inline image
    Robots = 1,    // a robots file, under its own URL
};

// One response as the cache keeps it.
struct CachedResponse {
    CacheKind kind = CacheKind::Document;
    std::string url;             // as asked for; matched as exact bytes
    std::string finalUrl;        // after redirects (url when there were none)
    int status = 0;              // the server's status code, or the caller's for other schemes
    std::string location;        // of a redirection, as the server wrote it; empty when none
    std::string nativeFileName;  // the name the document had where it came from
    std::string etag;            // the ETag value as the server sent it, empty when none
    // The Last-Modified text as sent, or the time an FTP server's MDTM or a
    // file's modification time gave, in the caller's form; empty when none.
    std::string lastModified;
    int64_t sourceSize = -1;  // the size a listing or the file system gave, -1 when none
    std::string contentType;
    std::string charset;
    int64_t fetchedAt = 0;  // seconds since the epoch, by the caller's clock
    // What the caller made of it in the run that stored or confirmed it (how
    // an update compared it with the copy before), kept for a resumed run;
    // 0 for nothing.
    int verdict = 0;
    // Filled by find; store ignores them.
    uint64_t bodySize = 0;        // uncompressed
    bool fetchedThisRun = false;  // stored or confirmed by the run going on
};

// The last run a cache knows of.
struct CachedRun {
    std::string start;  // what it gathers, as given to beginRun
    bool finished = false;
};

class FetchCache {
  public:
    struct Opened {
        std::unique_ptr<FetchCache> cache;  // null when it could not be opened
        CacheStatus status;
    };

    // Opens the cache file at path (CachePathFor the destination), creating
    // it when missing, for the flat file destination (its absolute path);
    // byteLimit bounds the bytes its entries take. No run is going on until
    // beginRun or resumeRun.
    // - status Ok: the file was there, or was made.
    // - Corrupt, OtherVersion or OtherDestination, with a cache: the file was
    //   unusable for this destination; it was renamed to path + ".old" (with
    //   its WAL, replacing an earlier one) and a new, empty cache made in its
    //   place. The message says so, for the run to report.
    // - InUse, ReadOnly, DiskFull or IoError, without a cache: the file was
    //   left as it was, and the run goes on without a cache.
    // In a folder where other users may put files (a sticky /tmp folder),
    // what stands at path or at its journals' names is not trusted: a link
    // is not followed, and the file or a journal that is not this user's own
    // ordinary file with one name is IoError, left alone.
    static Opened Open(const std::string& path, std::string_view destination, uint64_t byteLimit);

    // Closes the file, folding its WAL into it.
    ~FetchCache() = default;
    FetchCache(const FetchCache&) = delete;
    FetchCache& operator=(const FetchCache&) = delete;

    // Keeps response with body as the entry of its kind and url, replacing
    // any earlier one, as fetched by the run going on. NoRun when none is,
    // NoRoom when it cannot be kept within the byte limit; on any failure the
    // cache is as it was.
    CacheStatus store(const CachedResponse& response, std::string_view body);

    // Fills *out with the entry of kind and url (its body left out).
    // NotFound when there is none.
    CacheStatus find(CacheKind kind, std::string_view url, CachedResponse* out);

    // Sets *out to the body of the entry of kind and url. NotFound when there
    // is none; Corrupt when it cannot be read back whole, and the entry is
    // then forgotten, so that the caller fetches the document again.
    CacheStatus body(CacheKind kind, std::string_view url, std::string* out);

    // The server confirmed the entry (a 304), or the caller let it stand
    // without asking: it becomes fetched by the run going on, with fetchedAt
    // as its time (the entry's own time leaves it) and verdict as its
    // verdict. NotFound, NoRun.
    CacheStatus confirm(CacheKind kind, std::string_view url, int64_t fetchedAt, int verdict);
    // Confirms each of entries (by kind and url, with its fetchedAt and
    // verdict) as confirm does, all in one transaction; an entry no longer
    // there is passed over. NoRun.
    CacheStatus confirmAll(const std::vector<CachedResponse>& entries);

    // Appends to *out the entries of kind that the run before the one going
    // on fetched or confirmed and this one has not (yet), bodies left out, in
    // the order they were stored. NoRun when no run is going on.
    CacheStatus leftByThisRun(CacheKind kind, std::vector<CachedResponse>* out);
    // Appends to *out every entry, bodies left out.
    CacheStatus everyEntry(std::vector<CachedResponse>* out);

    // The last run recorded, finished or not; none in a new cache.
    std::optional<CachedRun> lastRun();

    // Begins a new run gathering start: entries stored before it are no
    // longer fetchedThisRun (an update asks for them again).
    CacheStatus beginRun(std::string_view start);
    // Goes on with the last run, when it did not finish and gathers start;
    // NoRun otherwise. Its entries stay fetchedThisRun.
    CacheStatus resumeRun(std::string_view start);
    // Records that the run going on finished; a later resumeRun refuses it.
    CacheStatus finishRun();

    // The bytes the entries take now (at most the byte limit).
    uint64_t storedBytes() const { return storedBytes_; }

  private:
    FetchCache(SqliteConnection db, std::string path, uint64_t byteLimit, uint64_t storedBytes);

    // Makes room for incoming bytes by evicting entries of earlier runs;
    // inside the caller's transaction. Updates *stored.
    CacheStatus makeRoom(uint64_t incoming, uint64_t* stored);
    // The entries of earlier runs to evict, least useful first, until
    // incoming fits beside *left (or none are left); takes theirs from *left.
    CacheStatus leastUseful(uint64_t incoming, std::vector<int64_t>* ids, uint64_t* left);
    // Takes out the entry of kind and url, if there is one, and what it took
    // from *stored. Inside the caller's transaction.
    CacheStatus remove(CacheKind kind, std::string_view url, uint64_t* stored);
    // Takes out the body of the entry with id; inside the caller's transaction.
    CacheStatus removeBody(int64_t id);
    CacheStatus insert(const CachedResponse& response, std::string_view body,
                       std::string_view compressed, uint64_t size);
    // Takes out the entry of kind and url in a transaction of its own.
    CacheStatus forget(CacheKind kind, std::string_view url);
    CacheStatus failure(int result, std::string_view doing) const;

    SqliteConnection db_;
    SqliteStatements statements_;  // of db_, which outlives them
    std::string path_;
    uint64_t byteLimit_;
    int64_t run_ = 0;  // the run going on, 0 before beginRun or resumeRun
    uint64_t storedBytes_;
};

}  // namespace gtrx
