// The outcome of an operation on a fetch cache.
#pragma once

#include <string>
#include <utility>

namespace gtrx {

// What a cache operation came to: a code the caller acts on, a sentence for
// the person (it names the file and what happened) and the system error
// number behind it (errno, 0 when none). Failures of the cache are values of
// this type, never exceptions.
class CacheStatus {
  public:
    enum class Code {
        Ok,
        NotFound,  // no entry for that URL
        NoRoom,    // the entry would not fit within the cache's byte limit; nothing changed
        NoRun,     // no run to resume or to store for
        // FetchCache::Open found the file unusable, set it aside and made a
        // new, empty cache in its place; the run goes on as a fresh one.
        // body() also says Corrupt of an entry it could not read back.
        Corrupt,           // not a readable cache file (or, from body(), a damaged entry)
        OtherVersion,      // a cache file of another version of the program
        OtherDestination,  // the cache of another destination
        // Failures that leave the file as it was before the operation.
        InUse,     // another run holds the cache
        ReadOnly,  // the cache or its folder cannot be written
        DiskFull,  // the disk (or the file size limit) had no room for the write
        IoError,   // any other failure of the file
    };

    CacheStatus() = default;
    CacheStatus(Code code, std::string message, int systemError = 0)
        : code_(code), message_(std::move(message)), systemError_(systemError) {}

    bool ok() const { return code_ == Code::Ok; }
    Code code() const { return code_; }
    const std::string& message() const { return message_; }
    int systemError() const { return systemError_; }

  private:
    Code code_ = Code::Ok;
    std::string message_;
    int systemError_ = 0;
};

}  // namespace gtrx
