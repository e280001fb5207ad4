/*
 * Builds the progress texts of a ProgressState by appending one part after another. The counters
 * and the destination size are written in full, the URL gets the room that is left beside the
 * status text, and a last cut enforces the width. No state is kept between calls.
 */
#include "cli/progress_line.h"

#include <algorithm>

namespace gtrx {
namespace {

constexpr char kEllipsis[] = "...";
constexpr size_t kStatusRoom = 32;
constexpr size_t kLeastUrlRoom = 24;

std::string PercentField(const std::optional<uint32_t>& percent) {
    std::string digits = percent ? std::to_string(*percent) : "";
    // Padding to three places keeps the line from shifting: 7 gives "[  7%]" and no value gives "[
    // %]". The inner min keeps the unsigned subtraction from wrapping on longer numbers.
    return "[" + std::string(3 - std::min<size_t>(digits.size(), 3), ' ') + digits + "%]";
}

}  // namespace

std::string FormatProgressLine(const ProgressState& state, size_t width) {
    std::string line = PercentField(state.percent) + " " + std::to_string(state.retrieved) +
                       " ok, " + std::to_string(state.failed) + " failed, " +
                       std::to_string(state.left) + " left";
    if (state.images != 0) {
        line += ", " + std::to_string(state.images) + " images";
    }
    if (state.transfers > 1) {
        line += ", " + std::to_string(state.transfers) + " transfers";
    }
    line += ", " + GroupDigits(state.destinationBytes) + " Bytes";
    if (!state.url.empty()) {
        // The URL comes first and gets what the status text leaves of the
        // width, but never less than a useful end of itself.
        std::string bytes = " (" + GroupDigits(state.urlBytes) + " Bytes)";
        size_t status = state.status.empty() ? 0 : 3 + std::min(state.status.size(), kStatusRoom);
        size_t used = line.size() + 3 + bytes.size() + status;
        // With a width of 80 and 70 bytes used, 10 would be left; the URL still gets 24, and the
        // line's end is cut below instead.
        size_t room = std::max(used < width ? width - used : 0, kLeastUrlRoom);
        std::string url = state.url;
        if (url.size() > room) {
            // A room of 24 leaves the three dots and the last 21 bytes.
            url = kEllipsis + url.substr(url.size() - (room - (sizeof kEllipsis - 1)));
        }
        line += " | " + url + bytes;
    }
    if (!state.status.empty()) {
        line += " | " + state.status;
    }
    if (line.size() > width) {
        line.resize(width);
    }
    return line;
}

std::string FormatUrlLine(const ProgressState& state) {
    return PercentField(state.percent) + " " + state.url;
}

}  // namespace gtrx
