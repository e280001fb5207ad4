// FTP directory listings turned into HTML pages of relative links.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <optional>
#include <string>
#include <string_view>

#include "netlib/html_page.h"

namespace trovel {

// How a server's listing lines are laid out.
enum class FtpServerKind : int32_t {
    kUnix = 0,  // "drwxr-xr-x 2 owner group 4096 Jan 1 12:00 name"
    kNt = 1,    // "01-01-20 12:00PM <DIR> name", "01-01-20 12:00PM 1234 name"
    kAux = 2,   // Unix without the group column
    kUndetermined = 10,
};

// The kind that text names: an accepted SYST reply (which says "windows_nt",
// "unix" or "aux") or, when SYST was refused, the greeting (which says
// "windows nt", "unix" or "aux"). Case is ignored; a later name in that list
// wins over an earlier one; none leaves the kind undetermined.
enum class KindSource { kSystemReply, kGreeting };
FtpServerKind ServerKindNamedIn(std::string_view text, KindSource source);

// One entry of a listing.
struct ListingEntry {
    bool directory;
    std::string name;
    std::string sizeText;  // " " for a directory
};

// The entry of one listing line (without its line end), or none for a line
// that lists nothing: too few fields, no name field, "." or "..". While kind
// is undetermined, the first line of four or more fields fixes it.
std::optional<ListingEntry> ReadListingLine(std::string_view line, FtpServerKind& kind);

// The size of a file as shown, from the digits of its size field: up to three
// digits as bytes ("512 bytes"), then K ("1.2K", "12K", "123K") and MB, cut
// rather than rounded; ten or more characters stay as they are.
std::string SizeText(std::string_view digits);

// Writes the page for the listing read from listing (rewound and read twice:
// directories come before files): a heading naming host, a link to "../" when
// parentLink, and one relative link per entry. Write errors show in page's
// stream.
void WriteListingPage(FILE* listing, HtmlPage& page, std::string_view host, bool parentLink,
                      FtpServerKind& kind);

}  // namespace trovel
