// Writing a flat file's search index, the steps that SearchIndex::Refresh
// (the whole file read at once) and BackgroundIndex (the file read while it
// is written) share.
#pragma once

#include <sqlite3.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "flatfile/page_reader.h"
#include "foundation/status.h"
#include "search/sqlite_statement.h"

namespace gtrx {

inline constexpr int kIndexFormatVersion = 1;

uint64_t Fnv1a(const char* data, size_t size, uint64_t hash = 14695981039346656037ull);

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

// The stamp of the flat file at path; a worded failure (FileOpen) when it is
// no file that can be read.
Result<FlatFileStamp> StampOf(const std::string& path);

// An index being built, page by page, in a folder of this user's own under
// $TMPDIR (SQLite opens names only there: in the flat file's folder another
// user could put a link in the way of one), removed with the object. Used by
// one thread at a time.
class IndexBuild {
  public:
    IndexBuild();
    ~IndexBuild();
    IndexBuild(const IndexBuild&) = delete;
    IndexBuild& operator=(const IndexBuild&) = delete;

    // Adds the next page of the flat file; false when it could not be added
    // or the build could not begin (failed() tells why).
    bool add(const PageRead& page);
    // Completes the index of the flat file at flatFilePath, of which every
    // page was added and whose stamp was taken before they were read, and
    // copies it beside the flat file, or into the cache folder when that
    // folder cannot be written. Returns the index's path, or a worded
    // failure (FileWrite).
    Result<std::string> place(const std::string& flatFilePath, const FlatFileStamp& stamp);
    // Why the build failed, worded naming indexPath; add() or place() must
    // have failed.
    Status failed(const std::string& indexPath) const;

  private:
    bool begin();
    bool complete(const FlatFileStamp& stamp, const std::string& built);

    std::string folder_;
    Status folderFailure_;  // why the folder could not be made
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statement> text_;
    std::unique_ptr<Statement> page_;
    bool ok_ = false;
};

}  // namespace gtrx
