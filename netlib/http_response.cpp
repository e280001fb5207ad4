#include "netlib/http_response.h"

#include <ctype.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "netlib/bounded_text.h"
#include "netlib/errors.h"
#include "netlib/http_date.h"
#include "netlib/library_state.h"
#include "netlib/reporting.h"
#include "netlib/text_helpers.h"
#include "netlib/url_parser.h"
#include "platform/temp_file.h"

namespace trovel {
namespace {

constexpr size_t kStatusLineBytes = 64;
constexpr size_t kPieceLength = 79;
constexpr size_t kMaxNameLength = 252;
constexpr size_t kMaxValueLength = 252;
constexpr size_t kCopyBlock = 2048;
constexpr size_t kKernelCopyBlock = 1 << 30;

bool IsRedirection(int32_t status) {
    return status == 301 || status == 302;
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

void StoreField(std::string_view name, std::string_view value, HeaderScan& scan, int32_t status,
                FetchRecord& record) {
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
    } else if (name == "location" && IsRedirection(status)) {
        scan.location = StoreLocation(value, record);
    } else {
        return;
    }
    scan.found = true;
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

// The file's first bytes, as many as the header window holds.
bool ReadResponseStart(const char* path, std::string_view* raw) {
    int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    char* window = Library().http->headerWindow;
    ssize_t count = read(file, window, kHttpHeaderWindow);
    close(file);
    if (count < 0) {
        return false;
    }
    *raw = std::string_view(window, static_cast<size_t>(count));
    return true;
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

// The offset of the body in the file's first bytes, or npos.
size_t BodyStart(std::string_view window) {
    size_t crlf = window.find("\r\n\r\n");
    size_t lf = window.find("\n\n");
    if (crlf == std::string_view::npos && lf == std::string_view::npos) {
        return std::string_view::npos;
    }
    return crlf < lf ? crlf + 4 : lf + 2;
}

// Copies the rest of source, from its current position, into target: in the
// kernel, which saves a large body two trips through the buffer, and through
// buffer where the file system cannot do that.
bool CopyRest(int source, int target, char* buffer) {
    for (;;) {
        ssize_t count = copy_file_range(source, nullptr, target, nullptr, kKernelCopyBlock, 0);
        if (count == 0) {
            return true;
        }
        if (count < 0) {
            break;  // both positions stand after what was copied
        }
    }
    for (;;) {
        ssize_t count = read(source, buffer, kCopyBlock);
        if (count == 0) {
            return true;
        }
        if (count < 0) {
            return false;
        }
        for (ssize_t written = 0; written < count;) {
            ssize_t result = write(target, buffer + written, count - written);
            if (result <= 0) {
                return false;
            }
            written += result;
        }
    }
}

}  // namespace

bool CheckStatusLine(const char* firstLine, int32_t* status) {
    std::string_view line(firstLine, strnlen(firstLine, kStatusLineBytes));
    if (std::any_of(line.begin(), line.end(),
                    [](char c) { return static_cast<unsigned char>(c) >= 128; })) {
        Trace(TraceKind::kDetails, "No server response line found");
        return false;
    }
    size_t versionStart = line.find_first_not_of(' ');
    size_t versionEnd = line.find(' ', versionStart);
    size_t statusStart = line.find_first_not_of(' ', versionEnd);
    if (versionStart == std::string_view::npos || statusStart == std::string_view::npos ||
        !isdigit(static_cast<unsigned char>(line[statusStart]))) {
        Trace(TraceKind::kDetails, "Could not get server response status code");
        return false;
    }
    int32_t code =
        static_cast<int32_t>(std::min<uint32_t>(LeadingCount(line.substr(statusStart)), 999999));
    if (code == 0) {
        return false;
    }
    *status = code;
    return (code >= 200 && code <= 203) || (code >= 301 && code <= 303);
}

HeaderScan ScanHeaderText(std::string_view text, int32_t status, FetchRecord& record) {
    HeaderScan scan;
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
        value = value.substr(0, std::min(value.find('\n'), kMaxValueLength));
        StoreField(name, value, scan, status, record);
    }
    return scan;
}

HeaderScan ScanHeader(int32_t status, FetchRecord& record) {
    char path[sizeof record.resultFile];
    CopyText(path, FieldText(record.resultFile));
    std::string_view raw;
    if (!ReadResponseStart(path, &raw)) {
        ReportError(kErrTempFile);
        return {};
    }
    size_t bodyStart = BodyStart(raw);
    if (bodyStart != std::string_view::npos) {
        raw = raw.substr(0, bodyStart);
    }
    HeaderScan scan = ScanHeaderText(AsText(raw), status, record);
    scan.bodyStart = bodyStart;
    return scan;
}

int RemoveHeader(FetchRecord& record, size_t bodyStart) {
    const std::string resultPath(FieldText(record.resultFile));
    int source = open(resultPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        return ReportError(kErrTempFile);
    }
    // Renamed over the result file, so that it is never left half-written.
    std::string bodyPath = platform::CreateTempFileBeside(resultPath, "trb");
    if (bodyPath.empty()) {
        close(source);
        return ReportError(kErrTempFile);
    }
    int target = open(bodyPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    bool copied = target >= 0 && lseek(source, static_cast<off_t>(bodyStart), SEEK_SET) >= 0 &&
                  CopyRest(source, target, Library().http->copyBuffer);
    bool closed = target >= 0 && close(target) == 0;
    close(source);
    if (!copied || !closed || rename(bodyPath.c_str(), resultPath.c_str()) != 0) {
        unlink(bodyPath.c_str());
        return ReportError(kErrTempFile);
    }
    return 1;
}

}  // namespace trovel
