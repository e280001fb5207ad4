/*
 * Turns a CSO response into HTML in one pass, line by line. The number of colons sorts the lines:
 * one makes a message heading, three make a field, and other lines are dropped. Fields are grouped
 * by comparing each entry number with that of the field before, so the lines of an entry must
 * follow one another.
 */
#include "netlib/cso_page.h"

#include <algorithm>

#include "netlib/line_reader.h"

namespace trovel {
namespace {

// A message line, "code:text", such as the number of matches. The closing
// "200:Ok." is no message.
std::optional<std::string_view> MessageOf(std::string_view line) {
    if (std::count(line.begin(), line.end(), ':') != 1 ||
        line.find("200") != std::string_view::npos) {
        return std::nullopt;
    }
    return line.substr(line.find(':') + 1);
}

bool IsMailAddress(const CsoField& field) {
    // A value such as "not available" is no address, so that field is written as plain text
    // instead of a link.
    return field.name.find("mail") != std::string_view::npos &&
           field.value.find("not available") == std::string_view::npos;
}

// Writes one field; the first field of an entry, normally its name, heads it.
void WriteField(const CsoField& field, std::string& currentEntry, HtmlPage& page) {
    if (field.entry != currentEntry) {
        // Copied into a string of its own, because field.entry points into the line buffer that
        // the next read overwrites.
        currentEntry = field.entry;
        page.text("\n<HR>\n<H2>");
        page.escaped(field.value);
        page.text(" </h2>\n");
    } else if (IsMailAddress(field)) {
        page.text("<H3><A HREF=\"mailto:");
        page.linkTarget(field.value);
        page.text("\"><i>");
        page.escaped(field.value);
        page.text("</i></a></h3>\n");
    } else {
        page.text("<PRE>");
        page.escaped(CsoFieldLabel(field.name));
        page.text(": ");
        page.escaped(field.value);
        page.text("</PRE>\n");
    }
}

}  // namespace

std::optional<CsoField> ParseCsoField(std::string_view line) {
    if (std::count(line.begin(), line.end(), ':') != 3) {
        return std::nullopt;
    }
    // Each start lies one past a colon, hence the - 1 in the lengths below. In "-200:1: name:Ann"
    // the starts are 5, 7 and 13, giving entry "1", name " name" and value "Ann".
    size_t entryStart = line.find(':') + 1;
    size_t nameStart = line.find(':', entryStart) + 1;
    size_t valueStart = line.find(':', nameStart) + 1;
    std::string_view value = line.substr(valueStart);
    // For an empty or all-blank value the search gives npos; the min turns that into the full
    // size, and the value becomes empty.
    value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
    return CsoField{line.substr(entryStart, nameStart - 1 - entryStart),
                    line.substr(nameStart, valueStart - 1 - nameStart), value};
}

std::string CsoFieldLabel(std::string_view name) {
    std::string label(name);
    std::replace(label.begin(), label.end(), '_', ' ');
    // Begins at 1 because each step looks at the character before. A name without leading blanks
    // keeps its first letter: "phone_number" gives "phone Number".
    for (size_t i = 1; i < label.size(); ++i) {
        if (label[i - 1] == ' ' && label[i] >= 'a' && label[i] <= 'z') {
            label[i] = static_cast<char>(label[i] - 'a' + 'A');
            break;
        }
    }
    return label;
}

void WriteCsoPage(FILE* response, HtmlPage& page, std::string_view query) {
    page.text("<HTML>\n<BODY>\n<UL PLAIN>\n<H1>Results of your search on ");
    page.escaped(query);
    page.text(".</H1>\n\n");
    // Differs from entry "1", so the first field of that entry gets a heading.
    std::string currentEntry = "0";
    std::string line;
    while (ReadLine(response, line, kMaxCsoLineLength)) {
        if (std::optional<std::string_view> message = MessageOf(line)) {
            page.text("<H2>");
            page.escaped(*message);
            page.text("\n</h2>\n");
        } else if (std::optional<CsoField> field = ParseCsoField(line)) {
            WriteField(*field, currentEntry, page);
        }
    }
    page.text("\n</UL>\n</BODY>\n</HTML>\n");
}

}  // namespace trovel
