// Gopher menus and search answers turned into HTML pages of links.
#pragma once

#include <stdio.h>

#include <optional>
#include <string_view>

#include "netlib/html_page.h"

namespace trovel {

// One line of a menu: type character, display text, TAB, selector, TAB,
// host, TAB, port, and optionally TAB and more. The views point into the
// line.
struct MenuItem {
    char type;
    std::string_view display;
    std::string_view selector;
    std::string_view host;
    std::string_view port;
};

// The item of a menu line, or none when the line lacks one of its three
// TABs (the closing "." line, text without fields).
std::optional<MenuItem> ParseMenuLine(std::string_view line);

// Writes the page for the menu read from menu: a heading naming host and one
// list entry per item. Reads to the end of menu; write errors show in page's
// stream.
void WriteMenuPage(FILE* menu, HtmlPage& page, std::string_view host);

// Writes the page of a search that found nothing.
void WriteNoResultsPage(HtmlPage& page);

}  // namespace trovel
