// Running a program where the build folder cannot be reached, to show that
// it loads nothing from there.
#pragma once

#include <string>
#include <vector>

namespace gtrx::test {

// A program with its arguments, as GtrxProcess takes them.
struct Command {
    std::string program;
    std::vector<std::string> arguments;
};

// Whether this machine lets a test hide the build folder (unshare, with mount
// namespaces, and user namespaces unless the test runs as root).
bool BuildFolderCanBeHidden();

// The command that runs program with arguments in a mount namespace of its
// own, where an empty tmpfs lies over the build folder.
Command WithoutBuildFolder(const std::string& program, std::vector<std::string> arguments);

// What a shell command prints on its standard output; throws
// std::runtime_error when it fails.
std::string CommandOutput(const std::string& command);

// The entries of an ELF file's run path (DT_RUNPATH), as readelf shows them;
// *hasRpath tells whether it also has the older DT_RPATH.
std::vector<std::string> RunPathEntries(const std::string& file, bool* hasRpath);

}  // namespace gtrx::test
