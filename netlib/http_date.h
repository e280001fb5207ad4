// Dates of HTTP header values.
#pragma once

#include <stdint.h>

#include <string_view>

namespace trovel {

// The calendar time of an HTTP date, its broken-down time taken as local
// time without daylight saving; -1 when the text is not a date. Accepts the
// three forms HTTP/1.0 servers send: "Sunday, 06-Nov-94 08:49:37 GMT",
// "Sun, 06 Nov 1994 08:49:37 GMT" and "Sun Nov  6 08:49:37 1994".
int32_t ConvertHttpDate(std::string_view text);

}  // namespace trovel
