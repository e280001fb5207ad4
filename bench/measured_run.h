// Running a program for a benchmark: its wall time, peak memory and status.
#pragma once

#include <string>
#include <vector>

struct Measure {
    double seconds = 0;
    double cpuSeconds = 0;   // user and system time, which other load on the machine barely moves
    long peakKilobytes = 0;  // the child's peak resident memory
    int status = 0;          // its exit status; 128 + the signal that ended it
};

// Runs argv (looked up on PATH) with the given environment additions,
// discarding its output, and measures it.
Measure Run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
