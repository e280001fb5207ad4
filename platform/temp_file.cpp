/*
 * Makes temporary files whose names carry the id of the process that created them, and later
 * removes those whose process has ended. Both ways of creating one differ only in the folder they
 * choose and share a helper that builds the name. The clean-up parses that name again and nothing
 * is recorded elsewhere, so the helper and the parser must change together.
 */
#include "platform/temp_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>

namespace platform {
namespace {

constexpr size_t kRandomPart = 6;

int OpenNewTempFileIn(const std::string& directory, const std::string& prefix, std::string* path) {
    *path = directory + "/" + prefix + std::to_string(getpid()) + "-XXXXXX";
    // The X's are replaced within *path itself, which is how the caller learns the real name.
    return mkostemp(path->data(), O_CLOEXEC);
}

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // The root keeps its slash: "/a" gives "/", where cutting at 0 would give an empty name.
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The process id in a name "<prefix><pid>-XXXXXX"; 0 for any other name.
pid_t CreatorOf(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) {
        return 0;
    }
    name.remove_prefix(prefix.size());
    pid_t pid = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    std::string_view rest(end, static_cast<size_t>(name.data() + name.size() - end));
    // With prefix "trb", "trb4242-a1B2c3" gives 4242 and leaves "-a1B2c3", 7 characters. A name of
    // the longer prefix "trbx" fails, as no digit follows "trb".
    if (error != std::errc() || pid <= 0 || rest.size() != 1 + kRandomPart || rest[0] != '-') {
        return 0;
    }
    return pid;
}

// A process of another user counts as running (EPERM): only ESRCH tells
// that there is none.
bool IsRunning(pid_t pid) {
    // Signal 0 delivers nothing and only checks that the process exists.
    return kill(pid, 0) == 0 || errno != ESRCH;
}

}  // namespace

std::string TempDirectory() {
    const char* dir = getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

int OpenNewTempFile(const std::string& prefix, std::string* path) {
    return OpenNewTempFileIn(TempDirectory(), prefix, path);
}

int OpenNewTempFileBeside(const std::string& path, const std::string& prefix,
                          std::string* created) {
    return OpenNewTempFileIn(DirectoryOf(path), prefix, created);
}

void RemoveTempFilesOfDeadProcesses(const std::string& prefix) {
    int directory = open(TempDirectory().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = directory >= 0 ? fdopendir(directory) : nullptr;
    if (!listing) {
        if (directory >= 0) {
            close(directory);
        }
        return;
    }
    while (const dirent* item = readdir(listing)) {
        pid_t creator = CreatorOf(item->d_name, prefix);
        // An id since given to another process counts as running, so its file stays for a later
        // call.
        if (creator == 0 || creator == getpid() || IsRunning(creator)) {
            continue;
        }
        struct stat info;
        if (fstatat(directory, item->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_uid == geteuid()) {
            unlinkat(directory, item->d_name, 0);
        }
    }
    // Closes the descriptor too, which the listing took over; it is closed by hand only when
    // fdopendir failed.
    closedir(listing);
}

}  // namespace platform
