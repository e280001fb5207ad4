/*
 * Runs a command in a forked child and takes its times and peak memory from the kernel's
 * accounting when it is reaped, with helpers that set the number of rounds and reduce their
 * figures to one.
 */
#include "bench/tool_run.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace gtrx::bench {

Measure RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    std::fflush(nullptr);  // or the child would write the buffered output again
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        for (const std::string& setting : env) {
            // putenv keeps the pointer itself, so env must stay alive until the exec; the parent's
            // environment is untouched.
            putenv(const_cast<char*>(setting.c_str()));
        }
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only if the exec fails; _exit skips the exit handlers inherited from the parent.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 reports this child's usage, where RUSAGE_CHILDREN would add up earlier runs.
    wait4(pid, &status, 0, &usage);
    Measure measure;
    measure.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    measure.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    measure.peakKilobytes = usage.ru_maxrss;
    // A child killed by signal 9 gives 137.
    measure.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return measure;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int RepeatCount(int fallback) {
    const char* text = std::getenv("REPEAT");
    // Text that is not a number reads as 0 and so gives 1, not fallback.
    return text ? std::max(1, std::atoi(text)) : fallback;
}

}  // namespace gtrx::bench
