/*
 * Maps a flat file into memory, either whole through open, or with room for the largest size
 * through openGrowing, after which grown moves the readable end. mapped_ is the length to unmap
 * and size_ the length that may be read. They differ only for a growing file.
 */
#include "flatfile/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace gtrx {
namespace {

constexpr uint64_t kMaxFlatFileSize = uint64_t{1} << 31;

// errno's failure of path, worded "path: reason.".
Status SystemFailure(ErrorKind kind, const std::string& path) {
    // Saved first, as building the message may call library code that changes errno.
    int error = errno;
    return Status::Worded(kind, path + ": " + std::strerror(error) + ".", error, path);
}

}  // namespace

MappedFile::~MappedFile() {
    // Zero after a failed open or an empty file, when there is nothing to unmap.
    if (mapped_ > 0) {
        munmap(data_, mapped_);
    }
}

Status MappedFile::open(const std::string& path) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return SystemFailure(ErrorKind::FileOpen, path);
    }
    struct stat status {};
    Status opened;
    // Asked of the descriptor and not the path, so the file checked is the file mapped.
    if (fstat(fd, &status) != 0) {
        opened = SystemFailure(ErrorKind::FileOpen, path);
    } else if (!S_ISREG(status.st_mode)) {
        opened = Status::Worded(ErrorKind::FileOpen, path + " is not a file.", 0, path);
    } else if (static_cast<uint64_t>(status.st_size) >= kMaxFlatFileSize) {
        opened = Status::Worded(ErrorKind::FileOpen, path + " is too large to open (2 GB at most).",
                                EFBIG, path);
    } else if (status.st_size > 0) {
        // mmap refuses a length of zero, so an empty file never gets here. The mapping stays valid
        // after fd is closed below.
        void* data = mmap(nullptr, status.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (data != MAP_FAILED) {
            data_ = data;
            size_ = mapped_ = static_cast<size_t>(status.st_size);
        } else {
            opened = SystemFailure(ErrorKind::FileRead, path);
        }
    }
    ::close(fd);
    return opened;
}

// Shared: the bytes written after the mapping show in it. Only bytes
// below the file's end are ever read.
Status MappedFile::openGrowing(int fd) {
    void* data = mmap(nullptr, kMaxFlatFileSize, PROT_READ, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        int error = errno;
        return Status::Worded(ErrorKind::FileRead,
                              std::string("The flat file being written cannot be mapped: ") +
                                  std::strerror(error) + ".",
                              error);
    }
    data_ = data;
    mapped_ = kMaxFlatFileSize;
    // Touching a mapped page wholly past the file's end raises SIGBUS, so nothing is readable
    // until grown says so.
    size_ = 0;
    return {};
}

bool MappedFile::grown(size_t size) {
    if (size > mapped_) {
        return false;
    }
    size_ = size;
    return true;
}

void MappedFile::readInOrder() {
    if (size_ > 0) {
        madvise(data_, size_, MADV_SEQUENTIAL);
    }
}

void MappedFile::release(size_t offset) {
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounded down so that the page holding offset stays: with 4096-byte pages, offset 10000 gives
    // 8192. released_ thus remains page-aligned, as madvise needs of its start address.
    size_t end = std::min(offset, size_) / page * page;
    if (end > released_) {
        madvise(static_cast<char*>(data_) + released_, end - released_, MADV_DONTNEED);
        released_ = end;
    }
}

}  // namespace gtrx
