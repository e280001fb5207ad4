// The header lines the user adds to every HTTP request of a run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gtrx {

// Why line is no header line "Name: value": a name that is not an HTTP
// token (letters, digits and !#$%&'*+-.^_`|~), no colon, or a control byte
// other than a tab (a CR or LF would start a line of its own); none when it
// is one.
std::optional<std::string> HeaderLineError(std::string_view line);

// The lines of the headers setting (one a line) and, when cookies is not
// empty, a Cookie line of that value, joined by CR LF as the network library
// takes them.
std::string RequestHeaderLines(std::string_view headers, std::string_view cookies);

}  // namespace gtrx
