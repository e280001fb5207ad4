// Checks shared by the network library's fuzz targets.
#pragma once

#include <string.h>

#include <cstdlib>

// Aborts (a finding for the fuzzer) unless the field holds its terminating NUL.
template <size_t N>
void CheckTerminated(const char (&field)[N]) {
    if (strnlen(field, N) >= N) {
        std::abort();
    }
}
