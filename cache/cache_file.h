// Opening the SQLite file of a fetch cache: the file checked for what it must
// be (a cache of this version for this destination, undamaged), made when it
// is missing, and set aside when it is unusable. FetchCache::Open states the
// outcomes; the schema is below, in cache_file.cpp.
#pragma once

#include <string>
#include <string_view>

#include "cache/cache_status.h"
#include "cache/sqlite_statement.h"

namespace gtrx {

struct OpenedCacheFile {
    SqliteConnection db;  // null when the file could not be used at all
    CacheStatus status;
};

// The file at path, held exclusively, in WAL mode, with its schema.
OpenedCacheFile OpenCacheFile(const std::string& path, std::string_view destination);

// The status for SQLite's result of db (null before a connection was made)
// while doing ("read", "written"...) on the cache file at path.
CacheStatus CacheFailure(sqlite3* db, int result, const std::string& path, std::string_view doing);

}  // namespace gtrx
