// The page made of a CSO phone-book response: one heading per entry, one
// line per field, e-mail addresses as mail links.
#pragma once

#include <stdio.h>

#include <optional>
#include <string>
#include <string_view>

#include "netlib/html_page.h"

namespace trovel {

// Longest response line looked at; the rest of a longer line is dropped
// rather than read as a line of its own.
constexpr size_t kMaxCsoLineLength = 255;

// One field of an entry: "code:entry:field name:value", the field name
// padded with leading blanks. The views point into the line.
struct CsoField {
    std::string_view entry;
    std::string_view name;
    std::string_view value;  // without its leading blanks
};

// The field of a line with exactly three colons; none for any other line.
std::optional<CsoField> ParseCsoField(std::string_view line);

// The field name as shown: each "_" a blank, and the first lower-case letter
// after a blank in upper case, so that "   phone_number" reads
// "   Phone number".
std::string CsoFieldLabel(std::string_view name);

// Writes the page for the response read from response to the query. Reads
// to the end of response; write errors show in page's stream.
void WriteCsoPage(FILE* response, HtmlPage& page, std::string_view query);

}  // namespace trovel
