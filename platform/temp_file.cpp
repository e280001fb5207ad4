/*
 * Creates empty files under new, unique names, either in the temporary directory or in the
 * directory of a given path.
 */
#include "platform/temp_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace platform {
namespace {

int OpenNewTempFileIn(const std::string& directory, const std::string& prefix, std::string* path) {
    *path = directory + "/" + prefix + "XXXXXX";
    return mkostemp(path->data(), O_CLOEXEC);
}

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // For "/a" the slash is at 0, where substr would give an empty string instead of the root.
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string TempDirectory() {
    const char* dir = getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

int OpenNewTempFile(const std::string& prefix, std::string* path) {
    return OpenNewTempFileIn(TempDirectory(), prefix, path);
}

std::string CreateTempFileBeside(const std::string& path, const std::string& prefix) {
    std::string created;
    int fd = OpenNewTempFileIn(DirectoryOf(path), prefix, &created);
    if (fd < 0) {
        return "";
    }
    close(fd);
    return created;
}

}  // namespace platform
