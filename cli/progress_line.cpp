#include "cli/progress_line.h"

#include <algorithm>

namespace gtrx {
namespace {

constexpr char kEllipsis[] = "...";

std::string PercentField(const std::optional<uint32_t>& percent) {
    std::string digits = percent ? std::to_string(*percent) : "";
    return "[" + std::string(3 - std::min<size_t>(digits.size(), 3), ' ') + digits + "%]";
}

}  // namespace

std::optional<uint32_t> ProgressPercent(uint32_t failed, uint32_t retrieved, uint32_t left) {
    uint64_t done = uint64_t{failed} + retrieved;
    uint64_t total = done + left;
    if (total == 0) {
        return std::nullopt;
    }
    uint32_t percent = static_cast<uint32_t>(done * 100 / total);
    return percent == 0 && done != 0 ? 1 : percent;
}

std::string GroupDigits(uint64_t number) {
    std::string digits = std::to_string(number);
    size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    std::string grouped = digits.substr(0, first);
    for (size_t at = first; at < digits.size(); at += 3) {
        grouped += ',';
        grouped += digits.substr(at, 3);
    }
    return grouped;
}

std::string FormatProgressLine(const ProgressState& state, size_t width) {
    std::string line = PercentField(state.percent) + " retrieved " +
                       std::to_string(state.retrieved) + ", failed " +
                       std::to_string(state.failed) + ", left " + std::to_string(state.left);
    if (state.images != 0) {
        line += ", images " + std::to_string(state.images);
    }
    line += ", output " + GroupDigits(state.destinationBytes) + " Bytes";
    if (!state.status.empty()) {
        line += " | " + state.status;
    }
    if (!state.url.empty()) {
        std::string bytes = " (" + GroupDigits(state.urlBytes) + " Bytes)";
        std::string url = state.url;
        size_t room = line.size() + 3 + bytes.size() < width
                          ? width - line.size() - 3 - bytes.size()
                          : 0;
        if (url.size() > room && room > sizeof kEllipsis) {
            url = kEllipsis + url.substr(url.size() - (room - (sizeof kEllipsis - 1)));
        }
        line += " | " + url + bytes;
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
