// Running the gtrx32 program as a user would, for end-to-end tests.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace gtrx::test {

// The program built beside the tests.
inline const std::string kGtrxProgram = GTRX_BIN_DIR "/gtrx32";

// One gtrx32 process: its standard output and error go to one file, its
// standard input reads input, its settings store is in configHome
// (XDG_CONFIG_HOME), by default an empty directory of its own, so no test
// reads or writes the real one; TEMP, the default run log's folder, is a
// directory of its own too. It sees no display unless environment
// ("NAME=value" entries added to the test's own) names one. The destructor
// kills a process still running.
class GtrxProcess {
  public:
    explicit GtrxProcess(std::vector<std::string> arguments,
                         const std::string& program = kGtrxProgram,
                         const std::string& configHome = "", const std::string& input = "",
                         const std::vector<std::string>& environment = {});
    ~GtrxProcess();
    GtrxProcess(const GtrxProcess&) = delete;
    GtrxProcess& operator=(const GtrxProcess&) = delete;

    void signal(int number);
    // Waits for the exit status; -1 after killing a process that was still
    // running when timeoutSeconds had passed.
    int wait(double timeoutSeconds = 120);
    // What the process wrote so far.
    std::string output() const;
    // From the start to the exit, once waited for.
    double seconds() const { return seconds_; }

  private:
    TempDir dir_;
    int pid_ = -1;
    std::chrono::steady_clock::time_point start_;
    double seconds_ = 0;
};

// Writes text as the stored settings of a program whose XDG_CONFIG_HOME is
// configHome.
void WriteStoredSettings(const std::string& configHome, const std::string& text);

struct GtrxResult {
    int status;
    std::string output;
};

// Runs gtrx32 with arguments to its end.
GtrxResult RunGtrx(std::vector<std::string> arguments, const std::string& program = kGtrxProgram,
                   const std::string& configHome = "", const std::string& input = "");

// first followed by second, as one list of arguments.
std::vector<std::string> Joined(std::vector<std::string> first,
                                const std::vector<std::string>& second);

// The URLs a run log says were converted, in its order.
std::vector<std::string> ConvertedUrls(const std::string& log);

// Copies the named files of the build's bin folder into directory, as a
// person copies the program elsewhere: they run from there together.
void CopyBuiltFiles(const std::string& directory, const std::vector<std::string>& names);

}  // namespace gtrx::test
