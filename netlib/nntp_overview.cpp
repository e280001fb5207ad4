/*
 * Turns an overview response into a page of links, reading one line at a time. ParseOverviewLine
 * cuts a line at its TABs, and WriteOverviewPage puts the result between the optional paging
 * links. The entry's views point into the line buffer, so they must be used before the next
 * ReadLine overwrites it.
 */
#include "netlib/nntp_overview.h"

#include <algorithm>
#include <string>

#include "netlib/line_reader.h"

namespace trovel {
namespace {

// The text between the first open and the next close character, or none.
std::optional<std::string_view> Enclosed(std::string_view text, char open, char close) {
    size_t start = text.find(open);
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    size_t end = text.find(close, start + 1);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    // Adjacent delimiters, as in "()", give an empty view rather than none, so the caller then
    // shows an empty name.
    return text.substr(start + 1, end - start - 1);
}

// Returns the field at start and moves start past its TAB, so calls must follow the order of the
// fields. After the last field start is size + 1, where another call would make substr throw; the
// four TABs that ParseOverviewLine demands cover its five calls.
std::string_view Field(std::string_view line, size_t& start) {
    size_t end = std::min(line.find('\t', start), line.size());
    std::string_view field = line.substr(start, end - start);
    start = end + 1;
    return field;
}

}  // namespace

std::optional<OverviewEntry> ParseOverviewLine(std::string_view line) {
    if (std::count(line.begin(), line.end(), '\t') < 4) {
        return std::nullopt;
    }
    size_t start = 0;
    Field(line, start);  // article number
    OverviewEntry entry;
    entry.subject = Field(line, start);
    entry.from = Field(line, start);
    Field(line, start);  // date
    entry.messageId = Field(line, start);
    entry.from = Enclosed(entry.from, '(', ')').value_or(entry.from);
    entry.messageId = Enclosed(entry.messageId, '<', '>').value_or(entry.messageId);
    return entry;
}

void WriteOverviewPage(FILE* overview, HtmlPage& page, std::string_view group,
                       OverviewPageLinks links) {
    page.text("<HTML>\n<TITLE>");
    page.escaped(group);
    page.text("</TITLE>\n<H1>");
    page.escaped(group);
    page.text("</H1>\n<BODY>\n<UL PLAIN>\n");
    if (links.previous) {
        page.text("<LI><A HREF=\"news:zz__prevrange\"><B><I>Previous articles...</B></I></A>\n");
    }
    std::string line;
    while (ReadLine(overview, line)) {
        std::optional<OverviewEntry> entry = ParseOverviewLine(line);
        if (!entry) {
            continue;
        }
        page.text("<LI><A HREF=\"news:");
        page.linkTarget(entry->messageId);
        page.text("\"><B>");
        page.escaped(entry->subject);
        page.text("</B> - ");
        page.escaped(entry->from);
        page.text("</A>\n");
    }
    if (links.next) {
        page.text("<LI><A HREF=\"news:zz__nextrange\"><B><I>More articles...</B></I></A>\n");
    }
    page.text("\n</UL>\n</BODY>\n</HTML>\n");
}

}  // namespace trovel
