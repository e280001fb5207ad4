/*
 * Checks user-given header lines and joins them into the block a request carries. HeaderLineError
 * judges a single line; RequestHeaderLines only splits and joins, and does not call it.
 */
#include "engine/header_lines.h"

#include <algorithm>
#include <cstring>

namespace gtrx {
namespace {

bool IsTokenCharacter(char c) {
    // strchr also finds the string's terminating NUL, so a NUL byte has to be ruled out first.
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

void AppendLine(std::string& lines, std::string_view line) {
    lines.append(lines.empty() ? "" : "\r\n").append(line);
}

}  // namespace

std::optional<std::string> HeaderLineError(std::string_view line) {
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return "is no header line \"Name: value\"";
    }
    std::string_view name = line.substr(0, colon);
    if (!std::all_of(name.begin(), name.end(), IsTokenCharacter)) {
        return "has a name that is no HTTP header name: \"" + std::string(name) + "\"";
    }
    if (std::any_of(line.begin(), line.end(), [](char c) {
            // As a signed char, a UTF-8 byte such as 0xC3 would be negative and count as a control
            // character.
            auto byte = static_cast<unsigned char>(c);
            return (byte < ' ' && byte != '\t') || byte == 0x7f;
        })) {
        return "holds a control character (a line end, say)";
    }
    return std::nullopt;
}

std::string RequestHeaderLines(std::string_view headers, std::string_view cookies) {
    std::string lines;
    while (!headers.empty()) {
        // npos is the largest size_t, so a last line without '\n' ends at the text's size. Blank
        // lines are dropped: "A: 1\n\nB: 2" gives "A: 1\r\nB: 2".
        size_t end = std::min(headers.find('\n'), headers.size());
        if (end > 0) {
            AppendLine(lines, headers.substr(0, end));
        }
        headers.remove_prefix(std::min(end + 1, headers.size()));
    }
    if (!cookies.empty()) {
        AppendLine(lines, "Cookie: " + std::string(cookies));
    }
    return lines;
}

}  // namespace gtrx
