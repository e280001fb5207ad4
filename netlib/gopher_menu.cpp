/*
 * Turns a Gopher menu into an HTML list. WriteMenuPage reads the answer line by line,
 * ParseMenuLine cuts a line at its tabs or rejects it, and WriteEntry writes what remains as a
 * link or as plain text. The heading names the server that was asked, while each link uses the
 * host and port of its own line, so a menu can lead to other servers.
 */
#include "netlib/gopher_menu.h"

#include <string>

#include "netlib/line_reader.h"

namespace trovel {
namespace {

struct ItemKind {
    const char* icon;
    const char* scheme;
};

// Case matters for the letter "I": the capital is an image, while the small one is text that
// WriteEntry handles before it gets here. An unlisted type still becomes a gopher link, with the
// general document icon.
ItemKind KindOf(char type) {
    switch (type) {
        case '0':
            return {"&text.document;", "gopher"};
        case '1':
            return {"&folder;", "gopher"};
        case '2':
        case '7':
            return {"&index;", "gopher"};
        case '4':
            return {"&binhex.document;", "gopher"};
        case '5':
            return {"&archive;", "gopher"};
        case '6':
            return {"&uuencoded.document;", "gopher"};
        case '8':
            return {"&telnet;", "telnet"};
        case ':':
        case 'I':
            return {"&image;", "gopher"};
        case '<':
            return {"&audio;", "gopher"};
        case 'T':
        case 't':
            return {"&tn3270;", "tn3270"};
        default:
            return {"&document;", "gopher"};
    }
}

// Information ("i") and error ("3") lines carry text, not a place to go:
// their fields name dummy hosts.
bool IsTextOnly(char type) {
    return type == 'i' || type == '3';
}

void WriteEntry(const MenuItem& item, HtmlPage& page) {
    if (IsTextOnly(item.type)) {
        page.text("<LI> ");
        page.escaped(item.display);
        page.text("<p>\n");
        return;
    }
    std::string_view selector = item.selector;
    // The link's path must still begin with the item type, which GopherRetrieve expects at the
    // start of a selector. An empty selector of type 7 therefore gives a link ending in "/7".
    if (selector.empty() && (item.type == '2' || item.type == '7')) {
        selector = item.type == '2' ? "2" : "7";
    }
    std::string_view port = item.port;
    bool terminal = item.type == '8' || item.type == 'T' || item.type == 't';
    // Terminal sessions fall back to the standard telnet port when the line gives none or one that
    // starts with a zero, such as "0". Other types keep the port as the menu has it.
    if (terminal && (port.empty() || port[0] == '0')) {
        port = "23";
    }
    ItemKind kind = KindOf(item.type);
    page.format("<LI> %s <A HREF=\"%s://", kind.icon, kind.scheme);
    page.linkTarget(item.host);
    page.text(":");
    page.linkTarget(port);
    page.text("/");
    page.linkTarget(selector);
    page.text("\">");
    page.escaped(item.display);
    page.text("</A><p>\n");
}

}  // namespace

std::optional<MenuItem> ParseMenuLine(std::string_view line) {
    if (line.empty()) {
        return std::nullopt;
    }
    // The search starts at 1 because character 0 is the type. "1Docs", "1/docs", "host" and "70"
    // joined by tabs give type "1", display "Docs", selector "1/docs", host "host" and port "70".
    // A line with fewer than three tabs is no item, which also drops the closing "." line.
    size_t displayEnd = line.find('\t', 1);
    if (displayEnd == std::string_view::npos) {
        return std::nullopt;
    }
    size_t selectorEnd = line.find('\t', displayEnd + 1);
    if (selectorEnd == std::string_view::npos) {
        return std::nullopt;
    }
    size_t hostEnd = line.find('\t', selectorEnd + 1);
    if (hostEnd == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view port = line.substr(hostEnd + 1);
    // Further fields may follow the port after another tab and are cut off. Without such a tab,
    // find returns npos and the whole rest is kept.
    port = port.substr(0, port.find('\t'));
    return MenuItem{line[0], line.substr(1, displayEnd - 1),
                    line.substr(displayEnd + 1, selectorEnd - displayEnd - 1),
                    line.substr(selectorEnd + 1, hostEnd - selectorEnd - 1), port};
}

void WriteMenuPage(FILE* menu, HtmlPage& page, std::string_view host) {
    page.text("<HTML>\n<BODY>\n<H1>Gopher: ");
    page.escaped(host);
    page.text("</H1><UL PLAIN>\n");
    std::string line;
    while (ReadLine(menu, line)) {
        if (std::optional<MenuItem> item = ParseMenuLine(line)) {
            WriteEntry(*item, page);
        }
    }
    page.text("\n</UL>\n</BODY>\n</HTML>\n");
}

void WriteNoResultsPage(HtmlPage& page) {
    page.text(
        "<HTML>\n<BODY>\n<UL PLAIN>The search produced no results.\n</UL>\n</BODY>\n</HTML>\n");
}

}  // namespace trovel
