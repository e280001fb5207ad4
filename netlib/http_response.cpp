#include "netlib/http_response.h"

#include <ctype.h>
#include <strings.h>

#include <algorithm>
#include <functional>
#include <string>

#include "netlib/bounded_text.h"
#include "netlib/http_date.h"
#include "netlib/library_state.h"
#include "netlib/reporting.h"
#include "netlib/text_helpers.h"
#include "netlib/url_parser.h"

namespace trovel {
namespace {

constexpr size_t kStatusLineBytes = 64;
constexpr size_t kPieceLength = 79;
constexpr size_t kMaxNameLength = 252;
constexpr size_t kMaxValueLength = 252;

bool IsRedirection(int32_t status) {
    return status == 301 || status == 302;
}

bool IsAcceptedStatus(int32_t status) {
    return (status >= 200 && status <= 203) || (status >= 301 && status <= 303);
}

// Reads text in pieces as a text-mode line reader with an 80-byte buffer
// does: up to a line feed (kept) or kPieceLength characters.
class PieceReader {
  public:
    explicit PieceReader(std::string_view text) : text_(text) {}

    bool next(std::string_view* piece) {
        if (text_.empty()) {
            return false;
        }
        size_t lineFeed = text_.find('\n');
        size_t length = lineFeed == std::string_view::npos ? text_.size() : lineFeed + 1;
        length = std::min(length, kPieceLength);
        *piece = text_.substr(0, length);
        text_.remove_prefix(length);
        return true;
    }

  private:
    std::string_view text_;
};

uint32_t LeadingCount(std::string_view text) {
    uint64_t value = 0;
    for (char c : text) {
        if (!isdigit(static_cast<unsigned char>(c))) {
            break;
        }
        value = std::min<uint64_t>(value * 10 + (c - '0'), UINT32_MAX);
    }
    return static_cast<uint32_t>(value);
}

// The status code in the response's first bytes (firstLine), or 0 with a
// trace text in *problem when they hold no status line.
int32_t ReadStatusCode(const char* firstLine, const char** problem) {
    std::string_view line(firstLine, strnlen(firstLine, kStatusLineBytes));
    if (std::any_of(line.begin(), line.end(),
                    [](char c) { return static_cast<unsigned char>(c) >= 128; })) {
        *problem = "No server response line found";
        return 0;
    }
    size_t versionStart = line.find_first_not_of(' ');
    size_t versionEnd = line.find(' ', versionStart);
    size_t statusStart = line.find_first_not_of(' ', versionEnd);
    if (versionStart == std::string_view::npos || statusStart == std::string_view::npos ||
        !isdigit(static_cast<unsigned char>(line[statusStart]))) {
        *problem = "Could not get server response status code";
        return 0;
    }
    *problem = nullptr;
    return static_cast<int32_t>(std::min<uint32_t>(LeadingCount(line.substr(statusStart)), 999999));
}

// "scheme://host[:port]" of url.
std::string_view Origin(std::string_view url) {
    size_t colon = url.find(':');
    size_t hostStart = std::min(colon + 3, url.size());
    return url.substr(0, url.find('/', hostStart));
}

// The absolute URL that location names, seen from url; empty when it cannot
// be one.
std::string ResolveLocation(std::string_view url, std::string_view location) {
    size_t colon = location.find(':');
    if (colon != std::string_view::npos && location.find('/') > colon) {
        return std::string(location);
    }
    if (location.starts_with("//")) {
        return std::string(url.substr(0, url.find(':') + 1)) + std::string(location);
    }
    if (location.starts_with('/')) {
        return std::string(Origin(url)) + std::string(location);
    }
    if (location.starts_with('?')) {
        return std::string(url.substr(0, url.find_first_of("?#"))) + std::string(location);
    }
    std::string_view origin = Origin(url);
    std::string_view path = url.substr(origin.size());
    path = path.substr(0, path.find_first_of("?#"));
    size_t lastSlash = path.rfind('/');
    std::string directory =
        lastSlash == std::string_view::npos ? "/" : std::string(path.substr(0, lastSlash + 1));
    return std::string(origin) + directory + std::string(location);
}

// Stores the location as the new url when it makes a URL the library takes.
// Servers may send lone CRs inside the field: a location holding control
// characters names no URL.
bool StoreLocation(std::string_view value, FetchRecord& record) {
    std::string location = ResolveLocation(FieldText(record.url), value);
    if (value.empty() || HasControlCharacter(value) || location.size() > kMaxUrlLength) {
        return false;
    }
    CopyText(record.url, location);
    return true;
}

// The header fields the library reads: a location only in a redirection.
bool IsKnownField(std::string_view name, int32_t status) {
    return name == "content-length" || name == "content-type" || name == "date" ||
           name == "expires" || name == "last-modified" ||
           (name == "location" && IsRedirection(status));
}

void StoreField(std::string_view name, std::string_view value, HeaderScan& scan, int32_t status,
                FetchRecord& record) {
    if (!IsKnownField(name, status)) {
        return;
    }
    scan.found = true;
    if (name == "content-length") {
        record.contentLength = LeadingCount(value);
        scan.contentLength = true;
    } else if (name == "content-type") {
        CopyText(record.contentType, value);
    } else if (name == "date") {
        record.date = ConvertHttpDate(value);
    } else if (name == "expires") {
        record.expires = ConvertHttpDate(value);
    } else if (name == "last-modified") {
        record.lastModified = ConvertHttpDate(value);
    } else {
        scan.location = StoreLocation(value, record);
    }
}

// A location longer than one piece goes on in the pieces after it: they are
// taken whole, so that the redirection goes to the URL the server named.
std::string WholeValue(std::string_view firstPart, PieceReader& pieces) {
    std::string value(firstPart);
    std::string_view piece;
    while (!value.ends_with('\n') && value.size() <= kMaxValueLength && pieces.next(&piece)) {
        value += piece.substr(0, piece.find('\0'));
    }
    return value;
}

// Calls take(name, value) for each field of text, a header read as text,
// with the name lower-cased and the value cut at its line feed.
template <typename Take>
void ForEachField(std::string_view text, Take take) {
    PieceReader pieces(text);
    std::string_view piece;
    while (pieces.next(&piece)) {
        piece = piece.substr(0, piece.find('\0'));
        size_t colon = piece.find(':');
        if (colon == std::string_view::npos) {
            if (piece.starts_with('\n')) {
                break;
            }
            continue;
        }
        std::string name = Lowered(piece.substr(0, std::min(colon, kMaxNameLength)));
        std::string_view rest = piece.substr(colon + 1);
        rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
        std::string value = name == "location" ? WholeValue(rest, pieces) : std::string(rest);
        take(name, std::string_view(value).substr(0, std::min(value.find('\n'), kMaxValueLength)));
    }
}

// raw as a file read in text mode reads: each CR LF as one LF.
std::string AsText(std::string_view raw) {
    std::string text;
    text.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) {
            text += raw[i];
        }
    }
    return text;
}

}  // namespace

size_t BodyStart(std::string_view window) {
    size_t crlf = window.find("\r\n\r\n");
    size_t lf = window.find("\n\n");
    if (crlf == std::string_view::npos && lf == std::string_view::npos) {
        return std::string_view::npos;
    }
    return crlf < lf ? crlf + 4 : lf + 2;
}

bool IsStatusLine(const char* firstLine) {
    const char* problem = nullptr;
    return ReadStatusCode(firstLine, &problem) != 0;
}

bool CheckStatusLine(const char* firstLine, int32_t* status) {
    const char* problem = nullptr;
    int32_t code = ReadStatusCode(firstLine, &problem);
    if (problem) {
        Trace(TraceKind::kDetails, "%s", problem);
    }
    if (code == 0) {
        return false;
    }
    *status = code;
    return IsAcceptedStatus(code);
}

HeaderScan ScanHeaderText(std::string_view text, int32_t status, FetchRecord& record) {
    HeaderScan scan;
    ForEachField(text, [&](std::string_view name, std::string_view value) {
        StoreField(name, value, scan, status, record);
    });
    return scan;
}

HeaderScan ScanHeader(std::string_view head, int32_t status, FetchRecord& record) {
    size_t bodyStart = BodyStart(head);
    if (bodyStart != std::string_view::npos) {
        head = head.substr(0, bodyStart);
    }
    HeaderScan scan = ScanHeaderText(AsText(head), status, record);
    scan.bodyStart = bodyStart;
    return scan;
}

bool IsRedirectionStatus(int32_t status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

void ForEachHeaderField(std::string_view head,
                        const std::function<void(std::string_view, std::string_view)>& take) {
    size_t bodyStart = BodyStart(head);
    std::string_view header = head.substr(0, bodyStart);
    header.remove_prefix(std::min(header.find('\n'), header.size()));  // the status line
    while (!header.empty()) {
        header.remove_prefix(1);  // the line feed before the line
        std::string_view line = header.substr(0, header.find('\n'));
        header.remove_prefix(line.size());
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        std::string_view text = line.substr(colon + 1);
        size_t first = text.find_first_not_of(" \t");
        size_t last = text.find_last_not_of(" \t\r");
        take(line.substr(0, colon), first == std::string_view::npos
                                        ? std::string_view()
                                        : text.substr(first, last - first + 1));
    }
}

bool FindHeaderField(std::string_view head, std::string_view name, std::string_view* value) {
    bool found = false;
    ForEachHeaderField(head, [&](std::string_view fieldName, std::string_view fieldValue) {
        if (!found && fieldName.size() == name.size() &&
            strncasecmp(fieldName.data(), name.data(), name.size()) == 0) {
            *value = fieldValue;
            found = true;
        }
    });
    return found;
}

size_t HeaderToLeaveOut(const char* firstLine, std::string_view head, bool whole) {
    const char* problem = nullptr;
    int32_t status = ReadStatusCode(firstLine, &problem);
    if (!IsAcceptedStatus(status) || IsRedirection(status)) {
        return 0;
    }
    size_t bodyStart = BodyStart(head);
    if (bodyStart == std::string_view::npos) {
        return whole ? 0 : std::string_view::npos;
    }
    bool known = false;
    ForEachField(AsText(head.substr(0, bodyStart)), [&](std::string_view name, std::string_view) {
        known = known || IsKnownField(name, status);
    });
    return known ? bodyStart : 0;
}

}  // namespace trovel
