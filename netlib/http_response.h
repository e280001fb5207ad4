// Reading an HTTP response that has been stored whole in the result file:
// its status line, the header fields the library uses, and cutting the
// header off.
#pragma once

#include <stdint.h>

#include <string_view>

#include "netlib/trovel32.h"

namespace trovel {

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

// ScanHeaderText on the header of the response in record.resultFile, and
// where its body starts. Error 20 when the file cannot be read.
HeaderScan ScanHeader(int32_t status, FetchRecord& record);

// Leaves only the body, from offset bodyStart on, in record.resultFile. 0
// after error 20 when a file operation fails.
int RemoveHeader(FetchRecord& record, size_t bodyStart);

}  // namespace trovel
