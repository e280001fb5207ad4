/*
 * Builds the command that runs a program with an empty tmpfs over the build folder, and reads run
 * paths from ELF files through readelf. The probe and the real command share one argument list, so
 * a successful probe has gone through the same namespace and mount steps.
 */
#include "tests/e2e/build_folder.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace gtrx::test {
namespace {

constexpr char kUnshare[] = "/usr/bin/unshare";

// A user namespace lets someone other than root mount; root needs none.
std::vector<std::string> UnshareArguments() {
    // sh -c takes the first argument after its script as $0, here the build folder, and the rest
    // as \"$@\". The program to run must therefore be appended after this list.
    return {"--mount",
            "--map-root-user",
            "/bin/sh",
            "-c",
            "mount -t tmpfs tmpfs \"$0\" && exec \"$@\"",
            GTRX_BUILD_DIR};
}

// The text between the brackets of readelf's line for tag, if it has one.
bool TagValue(const std::string& dynamic, const std::string& tag, std::string* value) {
    size_t line = dynamic.find("(" + tag + ")");
    if (line == std::string::npos) {
        return false;
    }
    size_t open = dynamic.find('[', line);
    size_t close = dynamic.find(']', open);
    *value = dynamic.substr(open + 1, close - open - 1);
    return true;
}

}  // namespace

std::string CommandOutput(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        throw std::runtime_error("cannot run " + command);
    }
    std::string text;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) != 0;) {
        text.append(buffer, got);
    }
    if (pclose(pipe) != 0) {
        throw std::runtime_error(command + " failed");
    }
    return text;
}

bool BuildFolderCanBeHidden() {
    std::string command = std::string(kUnshare);
    for (const std::string& argument : UnshareArguments()) {
        // Single quotes stop the outer shell from expanding $0 and $@, which are meant for the
        // inner one.
        command += " '" + argument + "'";
    }
    return std::system((command + " /bin/true 2>/dev/null").c_str()) == 0;
}

Command WithoutBuildFolder(const std::string& program, std::vector<std::string> arguments) {
    Command command{kUnshare, UnshareArguments()};
    command.arguments.push_back(program);
    command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
    return command;
}

std::vector<std::string> RunPathEntries(const std::string& file, bool* hasRpath) {
    std::string dynamic = CommandOutput("readelf -d '" + file + "'");
    std::string ignored;
    *hasRpath = TagValue(dynamic, "RPATH", &ignored);
    std::string runPath;
    std::vector<std::string> entries;
    if (!TagValue(dynamic, "RUNPATH", &runPath)) {
        return entries;
    }
    for (size_t start = 0;;) {
        size_t colon = runPath.find(':', start);
        // On the last entry colon is npos, so the count is huge and substr stops at the end:
        // \"a:b\" gives \"a\", then \"b\".
        entries.push_back(runPath.substr(start, colon - start));
        if (colon == std::string::npos) {
            return entries;
        }
        start = colon + 1;
    }
}

}  // namespace gtrx::test
