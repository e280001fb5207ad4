/*
 * Creates a locked temporary beside the destination, and later either renames it into place or
 * deletes it. The constructor picks the name and takes the lock, commit() renames, and the
 * destructor removes whatever was not committed before it lets the lock go. RemoveStale recognizes
 * leftovers by the same name pattern and tells dead from living by trying that lock. Staying in
 * one directory lets a plain rename do the replacement.
 */
#include "output/staged_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "foundation/error.h"

namespace gtrx {
namespace {

// The constructor and RemoveStale both build on this mark and the suffix length, so a change here
// leaves older leftovers unrecognized.
constexpr char kTemporaryMark[] = ".gtrx-";
constexpr size_t kSuffixLength = 6;
constexpr int kNameAttempts = 100;
constexpr char kSuffixCharacters[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string RandomSuffix() {
    static std::mt19937 random{std::random_device{}()};
    // The array holds 62 characters and a terminating zero, so its size is 63 and the last usable
    // index is 61.
    std::uniform_int_distribution<size_t> pick(0, sizeof kSuffixCharacters - 2);
    std::string suffix;
    for (size_t i = 0; i < kSuffixLength; ++i) {
        suffix += kSuffixCharacters[pick(random)];
    }
    return suffix;
}

// Exact length and alphabet spare similar names: after the mark, "aB3x9Z" matches, "backup2" is
// one too long.
bool IsSuffix(std::string_view text) {
    return text.size() == kSuffixLength &&
           text.find_first_not_of(kSuffixCharacters) == std::string_view::npos;
}

// The directory part with its "/" ("" for the current directory), and the name.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {"", path};
    }
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// Removes path when no one holds a lock on it.
void RemoveWhenUnlocked(const std::string& path) {
    // O_NOFOLLOW refuses a symbolic link of that name, and O_NONBLOCK keeps the open from hanging
    // on a FIFO.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return;
    }
    // A lock taken through another open of the file blocks this one even within the same process,
    // so a living StagedFile here is spared too.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        ::unlink(path.c_str());
    }
    ::close(fd);
}

}  // namespace

StagedFile::StagedFile(std::string destination) : destination_(std::move(destination)) {
    struct stat info;
    if (::stat(destination_.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        throw Error(ErrorKind::FileOpen, EISDIR, destination_);  // it could never be replaced
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string path = destination_ + kTemporaryMark + RandomSuffix();
        // O_EXCL makes the open fail when the name exists, so another run's temporary is never
        // reused. Only that failure draws a new suffix.
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) {
            continue;
        }
        if (fd < 0) {
            break;
        }
        ::flock(fd, LOCK_EX | LOCK_NB);  // a file this new is locked by no one
        temporary_ = std::move(path);
        lock_ = fd;
        return;
    }
    throw Error(ErrorKind::FileOpen, errno, destination_);
}

StagedFile::~StagedFile() {
    // Unlinking comes before closing, so the lock is held until the name is gone.
    if (!committed_) {
        ::unlink(temporary_.c_str());
    }
    ::close(lock_);
}

void StagedFile::commit() {
    // When the rename fails, committed_ stays false and the destructor still removes the
    // temporary.
    if (::rename(temporary_.c_str(), destination_.c_str()) != 0) {
        throw Error(ErrorKind::FileWrite, errno, destination_);
    }
    committed_ = true;
}

void StagedFile::RemoveStale(const std::string& destination) {
    auto [directory, name] = SplitPath(destination);
    std::string prefix = name + kTemporaryMark;
    DIR* listing = ::opendir(directory.empty() ? "." : directory.c_str());
    if (!listing) {
        return;
    }
    while (const dirent* item = ::readdir(listing)) {
        std::string_view entry = item->d_name;
        if (entry.starts_with(prefix) && IsSuffix(entry.substr(prefix.size()))) {
            RemoveWhenUnlocked(directory + std::string(entry));
        }
    }
    ::closedir(listing);
}

}  // namespace gtrx
