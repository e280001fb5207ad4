/*
 * Runs a gtrx program as a child process and collects its exit status and output for the
 * end-to-end tests. The constructor builds the arguments and environment, writes the input to a
 * file and forks; the child's standard streams are redirected to files in dir_, so no pipe has to
 * be drained while it runs. wait() then polls for the exit, and output() reads the captured file
 * back. pid_ ties these together: it is positive only while a child remains to be reaped. The free
 * functions prepare settings and files for a run or pick results out of its log.
 */
#include "tests/e2e/gtrx_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace gtrx::test {

GtrxProcess::GtrxProcess(std::vector<std::string> arguments, const std::string& program,
                         const std::string& configHome, const std::string& input,
                         const std::vector<std::string>& environment) {
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    // argv holds raw pointers into these strings, so arguments must not grow or be reassigned
    // before execve. The same goes for added and env below.
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::string config =
        "XDG_CONFIG_HOME=" + (configHome.empty() ? dir_.file("config") : configHome);
    std::vector<std::string> added = environment;
    added.push_back(config);
    // The default run log goes here, not into the /tmp every run shares.
    if (std::none_of(added.begin(), added.end(),
                     [](const std::string& a) { return a.starts_with("TEMP="); })) {
        added.push_back("TEMP=" + dir_.path());
    }
    std::vector<char*> env;
    for (std::string& entry : added) {
        env.push_back(entry.data());
    }
    // Inherited variables are kept unless added sets the same name. The compared prefix includes
    // the '=', so "TEMP=/x" replaces TEMP but not TEMPDIR. The display variables are dropped too,
    // yet a caller can still pass them through environment.
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        bool replaced = std::any_of(added.begin(), added.end(), [&](const std::string& a) {
            return entry.starts_with(a.substr(0, a.find('=') + 1));
        });
        if (replaced || entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=")) {
            continue;
        }
        env.push_back(*e);
    }
    env.push_back(nullptr);
    std::string outputPath = dir_.file("output");
    std::string inputPath = dir_.file("input");
    WriteFile(inputPath, input);
    start_ = std::chrono::steady_clock::now();
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int answers = open(inputPath.c_str(), O_RDONLY);
        // Both streams share one open file and its offset, so they append to each other instead of
        // overwriting.
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        dup2(answers, STDIN_FILENO);
        execve(argv[0], argv.data(), env.data());
        // Reached only if execve fails; _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
}

GtrxProcess::~GtrxProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void GtrxProcess::signal(int number) {
    // The guard matters because kill() with -1 would signal every process the caller may reach.
    if (pid_ > 0) {
        kill(pid_, number);
    }
}

int GtrxProcess::wait(double timeoutSeconds) {
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The child is reaped, so its pid may be reused; clearing it keeps the destructor and signal()
    // off a stranger.
    pid_ = -1;
    seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // Death by signal follows the shell convention: SIGKILL, 9, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string GtrxProcess::output() const {
    return ReadFile(dir_.file("output"));
}

void WriteStoredSettings(const std::string& configHome, const std::string& text) {
    std::filesystem::create_directories(configHome + "/Varox");
    WriteFile(configHome + "/Varox/WWWGatherix.conf", text);
}

GtrxResult RunGtrx(std::vector<std::string> arguments, const std::string& program,
                   const std::string& configHome, const std::string& input) {
    GtrxProcess process(std::move(arguments), program, configHome, input);
    int status = process.wait();
    return {status, process.output()};
}

void CopyBuiltFiles(const std::string& directory, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        std::filesystem::copy_file(GTRX_BIN_DIR "/" + name, directory + "/" + name);
    }
}

std::vector<std::string> Joined(std::vector<std::string> first,
                                const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::vector<std::string> ConvertedUrls(const std::string& log) {
    std::vector<std::string> urls;
    std::istringstream lines(log);
    const std::string prefix = "Info:  Converted URL:  \"";
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(prefix)) {
            // The 2 drops the closing quote and the one character after it: five characters past
            // the prefix yield a three-character URL.
            urls.push_back(line.substr(prefix.size(), line.size() - prefix.size() - 2));
        }
    }
    return urls;
}

}  // namespace gtrx::test
