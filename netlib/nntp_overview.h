// The page of a news group overview: one link per article of the range
// shown, and links to the ranges before and after it.
#pragma once

#include <stdio.h>

#include <optional>
#include <string_view>

#include "netlib/html_page.h"

namespace trovel {

// The fields of one overview line that the page shows. The views point into
// the line.
struct OverviewEntry {
    std::string_view subject;
    std::string_view from;       // the name in parentheses, when there is one
    std::string_view messageId;  // without its angle brackets
};

// The entry of an overview line (number, subject, from, date, message id,
// ... separated by TABs), or none for a line with fewer than four TABs (the
// status line, the closing ".").
std::optional<OverviewEntry> ParseOverviewLine(std::string_view line);

struct OverviewPageLinks {
    bool previous;  // articles before the range shown exist
    bool next;      // articles after it exist
};

// Writes the page for the overview response read from overview.
void WriteOverviewPage(FILE* overview, HtmlPage& page, std::string_view group,
                       OverviewPageLinks links);

}  // namespace trovel
