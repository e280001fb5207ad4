// The texts of the batch front-end's progress display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/status_figures.h"

namespace gtrx {

// What the live progress line shows.
struct ProgressState {
    std::optional<uint32_t> percent;  // none until the list is built
    uint32_t retrieved = 0;
    uint32_t failed = 0;
    uint32_t left = 0;
    uint32_t images = 0;
    uint32_t destinationBytes = 0;
    std::string status;  // the status text, empty when none
    std::string url;     // the URL being fetched, empty when none
    uint32_t urlBytes = 0;
    uint32_t transfers = 0;  // in progress while documents are fetched ahead
};

// The progress line, at most width bytes: percentage, counters, transfers
// in progress (when more than one), destination size, the URL with its
// bytes and the status text. A URL too long for the
// line loses its start (as a right-aligned field shows its end).
std::string FormatProgressLine(const ProgressState& state, size_t width);

// The line written for each URL when the display is not a terminal.
std::string FormatUrlLine(const ProgressState& state);

}  // namespace gtrx
