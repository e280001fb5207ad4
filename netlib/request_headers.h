// The header lines a caller adds to every HTTP request.
#pragma once

#include <string>
#include <string_view>

namespace trovel {

// Longest text of lines SetRequestHeaders takes.
constexpr size_t kMaxRequestHeaders = 4096;

// The lines as they go into a request, and as a trace line may show them.
struct RequestHeaders {
    std::string wire;   // each line followed by CR LF
    std::string shown;  // the same with each value as "****"
};

// Checks lines ("Name: value" lines joined by CR LF, without a final one;
// empty for none) and makes them ready to send. False when a name is not an
// HTTP token, a value holds a control byte other than a tab (a CR or LF
// would start a line of its own), or lines is longer than kMaxRequestHeaders.
bool ParseRequestHeaders(std::string_view lines, RequestHeaders* headers);

}  // namespace trovel
