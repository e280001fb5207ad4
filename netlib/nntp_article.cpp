/*
 * Turns a received ARTICLE response into an HTML page in one forward pass over the file.
 * WriteArticlePage judges the status line, hands the following lines to WriteHeaderLine up to the
 * first empty one, and leaves the rest to WriteBody. All reading shares the position in the file,
 * so this order must stay. Shown fields appear in the order in which the server sent them.
 */
#include "netlib/nntp_article.h"

#include <algorithm>
#include <string>

#include "netlib/line_reader.h"
#include "netlib/text_helpers.h"

namespace trovel {
namespace {

constexpr size_t kMaxHeaderText = 252;
constexpr size_t kLongSubject = 64;

struct ShownField {
    const char* name;  // lower case
    const char* label;
};
constexpr ShownField kShownAsTheyAre[] = {
    {"newsgroups", "Newsgroups"},
    {"references", "References"},
    {"date", "Date"},
    {"organization", "Organization"},
};

std::string_view TrimBlanks(std::string_view text) {
    size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        return {};
    }
    // A byte other than a blank exists here, so find_last_not_of cannot fail. Tabs are kept.
    return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

// "address (Name)" links the address and shows the name; any other form
// links and shows the whole value.
void WriteMailLink(std::string_view value, HtmlPage& page) {
    std::string_view address = value;
    std::string_view name = value;
    size_t open = value.find('(');
    size_t close = open == std::string_view::npos ? open : value.find(')', open + 1);
    if (close != std::string_view::npos) {
        address = TrimBlanks(value.substr(0, open));
        name = value.substr(open + 1, close - open - 1);
    }
    page.text("<A HREF=\"mailto:");
    page.linkTarget(address);
    page.text("\">");
    page.escaped(name);
    page.text("</A>");
}

void WriteBody(FILE* article, HtmlPage& page) {
    std::string line;
    // The body ends at a line holding only a dot, or at the end of the file when the response was
    // cut short.
    while (ReadLine(article, line) && line != ".") {
        // A leading dot is doubled on the wire.
        std::string_view text = line.starts_with("..") ? std::string_view(line).substr(1) : line;
        page.escaped(text);
        page.text("\n");
    }
}

// Writes the line of the page for one header line ("Name: value") when the
// page shows that field: Subject, From (as a mail link), Newsgroups,
// References, Date and Organization.
void WriteHeaderLine(std::string_view line, HtmlPage& page) {
    size_t colon = line.find(':');
    // Without a colon, std::min turns npos into kMaxHeaderText, so the start of the line serves as
    // the name and the value stays empty.
    std::string name = Lowered(line.substr(0, std::min(colon, kMaxHeaderText)));
    std::string_view value;
    if (colon != std::string_view::npos) {
        value = line.substr(colon + 1);
        // A value of blanks alone makes the search return npos; std::min limits that to the size,
        // because remove_prefix must not go past the end.
        value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
        value = value.substr(0, kMaxHeaderText);
    }

    if (name == "subject") {
        page.text("Subject: ");
        page.escaped(value);
        page.text(value.size() > kLongSubject ? "... \n" : "\n");
    } else if (name == "from") {
        page.text("From: ");
        WriteMailLink(value, page);
        page.text("\n");
    } else {
        for (const ShownField& field : kShownAsTheyAre) {
            if (name == field.name) {
                page.format("%s: ", field.label);
                page.escaped(value);
                page.text("\n");
            }
        }
    }
}

}  // namespace

void WriteArticlePage(FILE* article, HtmlPage& page) {
    page.text("<HTML>\n<BODY>\n<UL PLAIN>\n<PRE>");
    std::string line;
    if (ReadLine(article, line)) {
        if (!line.starts_with('2')) {
            page.escaped(line);
            page.text("\n");
        } else {
            while (ReadLine(article, line) && !line.empty()) {
                WriteHeaderLine(line, page);
            }
            page.text("</PRE>\n<HR>\n<PRE>");
            WriteBody(article, page);
        }
    }
    page.text("</PRE>\n</UL>\n</BODY>\n</HTML>\n");
}

}  // namespace trovel
