// Running another program for a benchmark and measuring it.
#pragma once

#include <string>
#include <vector>

namespace gtrx::bench {

struct Measure {
    double seconds = 0;      // wall time from start to exit
    double cpuSeconds = 0;   // user and system time, which other load on the machine barely moves
    long peakKilobytes = 0;  // peak resident memory
    int status = 0;          // exit status, or 128 + the signal that ended it
};

// Runs argv (argv[0] looked up on PATH) with env ("NAME=value") added to its
// environment and its output discarded, and waits for it.
Measure RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

// How many runs a figure is taken over: REPEAT in the environment (at least
// 1), else fallback.
int RepeatCount(int fallback);

// The middle value (the upper one of an even count); values must not be empty.
double Median(std::vector<double> values);

}  // namespace gtrx::bench
