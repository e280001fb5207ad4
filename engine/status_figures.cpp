/*
 * Computes a progress percentage and formats numbers with grouped digits, keeping no state.
 */
#include "engine/status_figures.h"

namespace gtrx {

std::optional<uint32_t> ProgressPercent(uint32_t failed, uint32_t retrieved, uint32_t left) {
    // 64-bit sums keep done * 100 from overflowing; 1 of 300 divides to 0 and is raised to 1.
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
    // 1234567 has 7 digits, so first is 1: "1", then ",234" and ",567".
    size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    std::string grouped = digits.substr(0, first);
    for (size_t at = first; at < digits.size(); at += 3) {
        grouped += ',';
        grouped += digits.substr(at, 3);
    }
    return grouped;
}

}  // namespace gtrx
