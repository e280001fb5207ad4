#include "search/background_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "search/search_index.h"

namespace gtrx {
namespace {

// Each read parses the page it stopped in again: in steps this large that
// costs little.
constexpr uint64_t kReadStep = 1 << 20;

}  // namespace

BackgroundIndex::BackgroundIndex(int fd)
    : fd_(fcntl(fd, F_DUPFD_CLOEXEC, 0)),
      pages_([this](const PageRead& page) { return !stop_ && build_.add(page); },
             [this](size_t done) { file_.release(done); }) {
    if (fd_ >= 0 && file_.openGrowing(fd_).ok()) {
        thread_ = std::thread([this] { run(); });
    }
}

BackgroundIndex::~BackgroundIndex() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        more_.notify_one();
        thread_.join();
    }
    if (fd_ >= 0) {
        close(fd_);
    }
}

void BackgroundIndex::written(uint64_t size) {
    {
        std::lock_guard lock(mutex_);
        written_ = size;
    }
    more_.notify_one();
}

void BackgroundIndex::run() {
    uint64_t read = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        more_.wait(lock, [&] { return stop_ || finishing_ || written_ >= read + kReadStep; });
        if (stop_) {
            return;
        }
        bool whole = finishing_;
        read = written_;
        lock.unlock();
        if (!readUpTo(read, whole)) {
            readFailed_ = true;
            return;
        }
        if (whole) {
            return;
        }
        lock.lock();
    }
}

bool BackgroundIndex::readUpTo(uint64_t size, bool whole) {
    if (!file_.grown(size)) {
        return false;
    }
    return whole ? pages_.finish(file_.bytes()) : pages_.read(file_.bytes());
}

// The stamp is taken before the last pages are read, as Refresh takes it
// before reading any: the file is finished either way.
Result<std::string> BackgroundIndex::finish(const std::string& flatFilePath) {
    Result<FlatFileStamp> stamped = StampOf(flatFilePath);
    if (!stamped.ok()) {
        return stamped.status();
    }
    const FlatFileStamp& stamp = stamped.value();
    struct stat status {};
    bool same = thread_.joinable() && fstat(fd_, &status) == 0 && status.st_size == stamp.size;
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            written_ = static_cast<uint64_t>(stamp.size);
            finishing_ = true;
            stop_ = !same;
        }
        more_.notify_one();
        thread_.join();
    }
    // Without a mapping, or when another file has taken its name meanwhile.
    if (!same) {
        return SearchIndex::Refresh(flatFilePath);
    }
    if (readFailed_) {
        return build_.failed(SearchIndex::PathBeside(flatFilePath));
    }
    return build_.place(flatFilePath, stamp);
}

}  // namespace gtrx
