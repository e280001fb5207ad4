#include "platform/temp_file.h"

#include <stdlib.h>
#include <unistd.h>

namespace platform {
namespace {

std::string CreateTempFileIn(const std::string& directory, const std::string& prefix) {
    std::string path = directory + "/" + prefix + "XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) {
        return "";
    }
    close(fd);
    return path;
}

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string TempDirectory() {
    const char* dir = getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

std::string CreateTempFile(const std::string& prefix) {
    return CreateTempFileIn(TempDirectory(), prefix);
}

std::string CreateTempFileBeside(const std::string& path, const std::string& prefix) {
    return CreateTempFileIn(DirectoryOf(path), prefix);
}

}  // namespace platform
