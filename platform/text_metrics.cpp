/*
 * Adds up per-byte widths from a fixed table, turns the sum into twips, and hands out the metrics
 * that callers should measure with. The installed pointer is not owned here; while it is null,
 * callers get one shared table-based object.
 */
#include "platform/text_metrics.h"

namespace platform {
namespace {

// Times-Roman widths in 1/1000 em for the bytes 0x20 to 0x7E.
constexpr short kTimesRomanWidths[95] = {
    250, 333, 408, 500, 500, 833, 778, 180, 333, 333, 500, 564, 250, 333, 250, 278,  // ' ' to '/'
    500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 278, 278, 564, 564, 564, 444,  // '0' to '?'
    921, 722, 667, 667, 722, 611, 556, 722, 722, 333, 389, 722, 611, 889, 722, 722,  // '@' to 'O'
    556, 722, 667, 556, 611, 722, 722, 944, 722, 722, 611, 333, 278, 333, 469, 500,  // 'P' to '_'
    333, 444, 500, 444, 500, 444, 333, 500, 500, 278, 278, 500, 278, 778, 500, 500,  // '`' to 'o'
    500, 500, 333, 389, 278, 500, 500, 722, 500, 500, 444, 480, 200, 480, 541,       // 'p' to '~'
};
constexpr int kOtherWidth = 500;
constexpr int kEmTwips = 240;
constexpr int kLineTwips = 266;

const TextMetrics* installedMetrics = nullptr;

}  // namespace

TextExtent FixedTimesMetrics::measureTimes12(std::string_view text) const {
    long thousandths = 0;
    for (unsigned char c : text) {
        thousandths += (c >= 0x20 && c <= 0x7E) ? kTimesRomanWidths[c - 0x20] : kOtherWidth;
    }
    // Adding 500 before the division rounds to the nearest twip: "a" is 444, and 444 * 240 =
    // 106560 gives 107 rather than 106. Empty text has width 0 but still a full line's height.
    long width = (thousandths * kEmTwips + 500) / 1000;
    return {width > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(width), kLineTwips};
}

const TextMetrics& CurrentTextMetrics() {
    static const FixedTimesMetrics fixed;
    return installedMetrics ? *installedMetrics : fixed;
}

void SetTextMetrics(const TextMetrics* metrics) {
    installedMetrics = metrics;
}

}  // namespace platform
