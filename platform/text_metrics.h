// Measuring text as drawn on screen, for layout decisions made by the program.
#pragma once

#include <string_view>

namespace platform {

// A text's extent in twips (1/1440 inch).
struct TextExtent {
    int width = 0;
    int height = 0;
};

// A source of font metrics. FixedTimesMetrics is in force unless another
// is installed with SetTextMetrics.
class TextMetrics {
  public:
    virtual ~TextMetrics() = default;

    // The extent of text drawn in 12-point Times, roman, normal weight, one
    // line, each byte one character.
    virtual TextExtent measureTimes12(std::string_view text) const = 0;
};

// Fixed Times-Roman advance widths (Latin-1 printable ASCII; 500/1000 em for
// every other byte) at 12 points: 240 twips to the em, 266 twips per line.
class FixedTimesMetrics : public TextMetrics {
  public:
    TextExtent measureTimes12(std::string_view text) const override;
};

// The metrics in force: the one last installed with SetTextMetrics, else a
// FixedTimesMetrics. Passing nullptr restores the fixed table. The installed
// object must outlive its installation. Not thread-safe; the program measures
// on its one thread.
const TextMetrics& CurrentTextMetrics();
void SetTextMetrics(const TextMetrics* metrics);

}  // namespace platform
