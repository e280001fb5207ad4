/*
 * Turns the raw text of a directory listing into an HTML page of links. WriteListingPage makes two
 * passes over the same stream, directories first, and each pass has ReadListingLine split every
 * line at its spaces and pick the name by position. The server kind decides those positions; it
 * travels by reference, so a kind settled on one line holds for the lines after it, for the second
 * pass and for the caller's later listings.
 */
#include "netlib/ftp_listing.h"

#include <vector>

#include "netlib/line_reader.h"
#include "netlib/text_helpers.h"

namespace trovel {
namespace {

struct LineLayout {
    size_t nameField;  // 0-based
    size_t minFields;
};

// In "drwxr-xr-x 2 owner group 4096 Jan 1 12:00 name" the name is field 8, counted from 0; without
// the group column it moves to field 7. In "01-01-20 12:00PM 1234 name" it is field 3.
LineLayout LayoutOf(FtpServerKind kind) {
    switch (kind) {
        case FtpServerKind::kNt:
            return {3, 3};
        case FtpServerKind::kAux:
            return {7, 6};
        default:
            return {8, 7};
    }
}

// Only asked about lines of four or more fields. Counts other than 4 and 8 fall to Unix, so a
// nine-field line is read with its name in field 8.
FtpServerKind KindFromFieldCount(size_t count) {
    if (count == 4) {
        return FtpServerKind::kNt;
    }
    return count == 8 ? FtpServerKind::kAux : FtpServerKind::kUnix;
}

bool IsDirectoryLine(std::string_view line, FtpServerKind kind) {
    if (kind == FtpServerKind::kNt) {
        return line.find("<DIR>") != std::string_view::npos;
    }
    // A symbolic link counts as a directory; the "-> target" after its name lies beyond the name
    // field and is not read. The caller has already rejected empty lines, so line[0] exists.
    return line[0] == 'd' || line[0] == 'l';
}

// NT servers show the size column as it is, unless a fifth field follows.
std::string FileSizeText(const std::vector<std::string_view>& fields, FtpServerKind kind) {
    if (kind == FtpServerKind::kNt && fields.size() <= 4) {
        return std::string(fields[2]);
    }
    return SizeText(fields[4]);
}

// The link is the bare name, relative to the page's own URL. It leads into the listed directory
// only because ListDirectory ends that URL with a slash.
void WriteEntry(const ListingEntry& entry, HtmlPage& page) {
    page.format("<LI> %s <A HREF=\"", entry.directory ? "&folder;" : "&text.document;");
    page.linkTarget(entry.name);
    page.text("\">");
    page.escaped(entry.name);
    page.text("</A> ");
    page.escaped(entry.sizeText);
    page.text("<p>\n");
}

// Writes the entries of the listing's directory lines or of its other lines.
void WriteEntries(FILE* listing, HtmlPage& page, bool directories, FtpServerKind& kind) {
    std::string line;
    while (ReadLine(listing, line)) {
        std::optional<ListingEntry> entry = ReadListingLine(line, kind);
        if (entry && entry->directory == directories) {
            WriteEntry(*entry, page);
        }
    }
}

}  // namespace

FtpServerKind ServerKindNamedIn(std::string_view text, KindSource source) {
    std::string lower = Lowered(text);
    const char* nt = source == KindSource::kSystemReply ? "windows_nt" : "windows nt";
    FtpServerKind kind = FtpServerKind::kUndetermined;
    if (lower.find(nt) != std::string::npos) {
        kind = FtpServerKind::kNt;
    }
    // Separate tests rather than an else chain: a text with both "unix" and "aux" is set to kUnix
    // here and then overwritten with kAux.
    if (lower.find("unix") != std::string::npos) {
        kind = FtpServerKind::kUnix;
    }
    if (lower.find("aux") != std::string::npos) {
        kind = FtpServerKind::kAux;
    }
    return kind;
}

std::optional<ListingEntry> ReadListingLine(std::string_view line, FtpServerKind& kind) {
    std::vector<std::string_view> fields = SplitAtRuns(line, " ");
    if (kind == FtpServerKind::kUndetermined) {
        // Short lines ("total 12") say nothing about the layout.
        if (fields.size() < 4) {
            return std::nullopt;
        }
        kind = KindFromFieldCount(fields.size());
    }
    LineLayout layout = LayoutOf(kind);
    // The second test keeps fields[nameField] in range: a Unix line needs nine fields, although
    // minFields is 7.
    if (fields.size() < layout.minFields || fields.size() <= layout.nameField) {
        return std::nullopt;
    }
    std::string_view name = fields[layout.nameField];
    // The page offers its own parent link, and an entry for "." would only lead back to the same
    // page.
    if (name == "." || name == "..") {
        return std::nullopt;
    }
    bool directory = IsDirectoryLine(line, kind);
    return ListingEntry{directory, std::string(name),
                        directory ? std::string(" ") : FileSizeText(fields, kind)};
}

// Works on the length of the text and never converts it to a number, so no size can overflow.
// "4096" gives "4.0K", "12345" gives "12K", "1234567" gives "1.2MB" and "123456789" gives "123MB".
std::string SizeText(std::string_view digits) {
    std::string d(digits);
    switch (d.size()) {
        case 0:
        case 1:
        case 2:
        case 3:
            return d + " bytes";
        case 4:
            return d.substr(0, 1) + "." + d.substr(1, 1) + "K";
        case 5:
        case 6:
            return d.substr(0, d.size() - 3) + "K";
        case 7:
            return d.substr(0, 1) + "." + d.substr(1, 1) + "MB";
        case 8:
        case 9:
            return d.substr(0, d.size() - 6) + "MB";
        default:
            return d;
    }
}

void WriteListingPage(FILE* listing, HtmlPage& page, std::string_view host, bool parentLink,
                      FtpServerKind& kind) {
    page.text("<HTML>\n<BODY>\n<UL PLAIN>\n<H1>Anonymous FTP: ");
    page.escaped(host);
    page.text("</H1>\n\n");
    if (parentLink) {
        // "../", not "..": a gatherer resolves ".." to a new URL below this
        // directory ("pub/..") and would walk up without end.
        page.text("<LI> &folder; <A HREF=\"../\">Parent Directory</A><p>\n");
    }
    WriteEntries(listing, page, true, kind);
    // The first pass stops at the end of the stream; without this the second would read nothing
    // and the files would be missing.
    rewind(listing);
    WriteEntries(listing, page, false, kind);
    page.text("\n</UL>\n</BODY>\n</HTML>\n");
}

}  // namespace trovel
