#include "platform/temp_file.h"

#include <stdlib.h>
#include <unistd.h>

namespace platform {

std::string TempDirectory() {
    const char* dir = getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

std::string CreateTempFile(const std::string& prefix) {
    return CreateTempFileIn(TempDirectory(), prefix);
}

std::string CreateTempFileIn(const std::string& directory, const std::string& prefix) {
    std::string path = directory + "/" + prefix + "XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) {
        return "";
    }
    close(fd);
    return path;
}

}  // namespace platform
