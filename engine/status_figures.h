// Figures that a run's status display shows, whichever front-end shows it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace gtrx {

// The share of the list done: (failed + retrieved) * 100 / (failed +
// retrieved + left), in whole percent rounded down, but at least 1 once a
// document is done. None when all three are 0.
std::optional<uint32_t> ProgressPercent(uint32_t failed, uint32_t retrieved, uint32_t left);

// number with a comma between groups of three digits: "1,234,567".
std::string GroupDigits(uint64_t number);

}  // namespace gtrx
