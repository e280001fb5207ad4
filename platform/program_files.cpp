/*
 * Locates the program's files from the path of the running executable. The directory comes from
 * the kernel's link for the process, and a data file is then sought beside the binary first and in
 * the installed data folder second. Only existence is tested, so a returned path may still name
 * nothing.
 */
#include "platform/program_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

namespace gtrx {
namespace {

bool Exists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

std::string ProgramDirectory() {
    char path[PATH_MAX];
    // readlink adds no terminating NUL, so the string is built from the returned length.
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return "";
    }
    std::string program(path, static_cast<size_t>(length));
    size_t slash = program.rfind('/');
    return slash == std::string::npos ? "" : program.substr(0, slash + 1);
}

std::string ProgramFile(const std::string& name) {
    std::string directory = ProgramDirectory();
    return directory.empty() ? name : ProgramFileIn(directory, name);
}

std::string ProgramFileIn(const std::string& programDirectory, const std::string& name) {
    std::string beside = programDirectory + name;
    // The program's directory holds no links, so ".." can be taken away
    // without looking.
    std::string installedData =
        (std::filesystem::path(programDirectory) / GTRX_DATA_FROM_PROGRAM).lexically_normal();
    // A missing file goes to the data folder only if that folder exists. The name is appended
    // directly, so GTRX_DATA_FROM_PROGRAM has to end in "/".
    if (Exists(beside) || !IsDirectory(installedData)) {
        return beside;
    }
    return installedData + name;
}

}  // namespace gtrx
