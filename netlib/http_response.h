// Reading an HTTP response from its first bytes: its status line, the
// header fields the library uses, and where the header ends.
#pragma once

#include <stdint.h>

#include <functional>
#include <string_view>

#include "netlib/trovel32.h"

namespace trovel {

// Where the body starts in window, a response's first bytes: after the first
// empty line (CR LF CR LF or LF LF, whichever comes first); npos when the
// header does not end in window.
size_t BodyStart(std::string_view window);

// Whether the response's first bytes (a terminated text) begin with a status
// line: a version and a status code of digits.
bool IsStatusLine(const char* firstLine);

// Reads the status code from the response's first bytes (a terminated text)
// into *status. True for the codes whose header the library reads: 200 to
// 203 and 301 to 303.
bool CheckStatusLine(const char* firstLine, int32_t* status);

struct HeaderScan {
    bool found = false;          // at least one known header field was read
    bool location = false;       // a redirection (status 301 or 302) named a location
    bool contentLength = false;  // the response announced its body's length
    // Where the body starts in the response: after the header's empty line.
    // npos when the response ended inside its header, or the header does not
    // end within its first kHttpHeaderWindow bytes.
    size_t bodyStart = std::string_view::npos;
};

// Fills contentLength, contentType, date, expires, lastModified and, for
// status 301 or 302, url (the location, resolved against the old url) from
// the header lines in text, which is the response read as text (CR LF as LF),
// up to its empty line.
HeaderScan ScanHeaderText(std::string_view text, int32_t status, FetchRecord& record);

// ScanHeaderText on the header in head, the response's first bytes (at most
// kHttpHeaderWindow of them), and where its body starts.
HeaderScan ScanHeader(std::string_view head, int32_t status, FetchRecord& record);

// How many of the response's first bytes (head; firstLine holds its first
// line) stay out of the result file: its header, when the library keeps only
// the body (an accepted status other than a redirection, and a header that
// ends within head and names a known field); 0 when the response is kept
// whole. npos while head is too short to tell, which cannot be when whole
// says that no more of the response will come.
size_t HeaderToLeaveOut(const char* firstLine, std::string_view head, bool whole);

// 301, 302, 303, 307 and 308: the answers that name another location.
bool IsRedirectionStatus(int32_t status);

// Calls take(name, value) for each header field in head, the response's first
// bytes, as far as its header lies there: the name as written, the value
// without the blanks around it.
void ForEachHeaderField(std::string_view head,
                        const std::function<void(std::string_view, std::string_view)>& take);

// The value of the first header field called name (ignoring case) in head,
// the response's first bytes, without the blanks around it; false when the
// header, as far as it lies in head, has none.
bool FindHeaderField(std::string_view head, std::string_view name, std::string_view* value);

}  // namespace trovel
