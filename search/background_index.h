// The search index of a flat file built while the file is still being
// written, on a thread of its own, so that little of it is left to do when
// the run that writes the file ends.
//
// The thread reads the file through a mapping (see MappedFile::openGrowing),
// a step of at least 1 MiB at a time, as written() tells it more is there,
// and adds its pages to an IndexBuild; finish() reads the rest and places
// the index as SearchIndex::Refresh does. The index holds what Refresh
// would make of the finished file (PageStream gives the same pages), and the
// memory it takes grows with the largest page, not with the file.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "flatfile/mapped_file.h"
#include "flatfile/page_reader.h"
#include "search/index_build.h"

namespace gtrx {

class BackgroundIndex {
  public:
    // fd: the flat file being written from its start, open for reading (a
    // copy of the descriptor is kept). Without a mapping of it, finish() builds the index
    // from the finished file instead.
    explicit BackgroundIndex(int fd);
    // Stops the thread; no index is placed.
    ~BackgroundIndex();
    BackgroundIndex(const BackgroundIndex&) = delete;
    BackgroundIndex& operator=(const BackgroundIndex&) = delete;

    // The file's first size bytes are written and can be read.
    void written(uint64_t size);

    // The file is finished and closed, and now at flatFilePath: reads what
    // is left and places its index beside it (or in the cache folder).
    // Returns the index's path, or a worded failure. Call once.
    Result<std::string> finish(const std::string& flatFilePath);

  private:
    void run();
    bool readUpTo(uint64_t size, bool whole);

    int fd_ = -1;
    MappedFile file_;
    IndexBuild build_;
    PageStream pages_;
    std::mutex mutex_;
    std::condition_variable more_;
    uint64_t written_ = 0;    // under mutex_
    bool finishing_ = false;  // under mutex_: written_ is the whole file
    std::atomic<bool> stop_ = false;
    bool readFailed_ = false;  // by the thread; read by finish() after it ended
    std::thread thread_;
};

}  // namespace gtrx
