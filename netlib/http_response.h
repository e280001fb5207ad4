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
};

// Fills contentLength, contentType, date, expires, lastModified and, for
// status 301 or 302, url (the location, resolved against the old url) from
// the header lines in text, which is the response read as text (CR LF as LF).
HeaderScan ScanHeaderText(std::string_view text, int32_t status, FetchRecord& record);

// ScanHeaderText on the start of record.resultFile.
HeaderScan ScanHeader(int32_t status, FetchRecord& record);

// Leaves only the body in record.resultFile. 0 when the end of the header is
// not in the first 1024 bytes or a file operation fails (error 20).
int RemoveHeader(FetchRecord& record);

}  // namespace trovel
