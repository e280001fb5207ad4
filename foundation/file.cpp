/*
 * Wraps a POSIX descriptor and raises its failures as Error with the path. fd_ is -1 when no file
 * is held, and is reset as the descriptor is given up, so none is closed twice. CopyFileBytes
 * reads through one File, writes to another, and turns the source's failures back into a returned
 * Status.
 */
#include "foundation/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "foundation/error.h"

namespace gtrx {
namespace {

constexpr size_t kCopyBlock = 64 * 1024;

}  // namespace

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
    // Without this test, assigning a File to itself would close its own descriptor.
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

File::~File() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void File::open(const std::string& path, Mode mode) {
    if (fd_ >= 0) {
        ::close(std::exchange(fd_, -1));
    }
    int flags = O_CLOEXEC;
    switch (mode) {
        case Mode::Read:
            flags |= O_RDONLY;
            break;
        case Mode::CreateTruncate:
            flags |= O_RDWR | O_CREAT | O_TRUNC;
            break;
        case Mode::CreateExclusive:
            flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
            break;
    }
    // The process's umask takes bits away from 0666.
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        throw Error(ErrorKind::FileOpen, errno, path);
    }
    fd_ = fd;
    // Set only on success; a failed open names the new path in its Error alone.
    path_ = path;
}

size_t File::read(char* buffer, size_t size) {
    for (;;) {
        ssize_t got = ::read(fd_, buffer, size);
        if (got >= 0) {
            return static_cast<size_t>(got);
        }
        // A signal that interrupts the read before any byte arrives is no failure: the loop tries
        // again.
        if (errno != EINTR) {
            throw Error(ErrorKind::FileRead, errno, path_);
        }
    }
}

void File::write(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t put = ::write(fd_, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) {
            continue;
        }
        // Zero bytes put would repeat forever, and errno says nothing of it, so EIO stands in.
        if (put <= 0) {
            throw Error(ErrorKind::FileWrite, put < 0 ? errno : EIO, path_);
        }
        // A write may be short: if 60 of 100 bytes go out, the next turn sends the other 40.
        bytes.remove_prefix(static_cast<size_t>(put));
    }
}

uint64_t File::size() const {
    struct stat info;
    if (::fstat(fd_, &info) != 0) {
        throw Error(ErrorKind::FileOperation, errno, path_);
    }
    return static_cast<uint64_t>(info.st_size);
}

void File::rewind() {
    if (::lseek(fd_, 0, SEEK_SET) != 0) {
        throw Error(ErrorKind::FileOperation, errno, path_);
    }
}

void File::sync() {
    if (::fsync(fd_) != 0) {
        throw Error(ErrorKind::FileWrite, errno, path_);
    }
}

void File::close() {
    if (fd_ < 0) {
        return;
    }
    // fd_ is cleared before the result is known, so the destructor does not try again after a
    // failure.
    if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) {
        throw Error(ErrorKind::FileOperation, errno, path_);
    }
}

Result<uint64_t> CopyFileBytes(const std::string& source, File& destination) {
    File in;
    char block[kCopyBlock];
    uint64_t copied = 0;
    try {
        in.open(source, File::Mode::Read);
        while (size_t count = in.read(block, sizeof block)) {
            destination.write(std::string_view(block, count));
            copied += count;
        }
    } catch (const Error& error) {
        // Only destination raises FileWrite here; in raises FileOpen or FileRead, so the kind
        // tells which side failed.
        if (error.kind() == ErrorKind::FileWrite) {
            throw;
        }
        return error.status();
    }
    return copied;
}

}  // namespace gtrx
