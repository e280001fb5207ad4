/*
 * Splits the caller's header text at CR LF and builds two renderings of it in step, one to send
 * and one with the values masked. ParseRequestHeaders cuts the lines, and AddLine checks each
 * before appending it to both, so the first bad line ends the parse.
 */
#include "netlib/request_headers.h"

#include <algorithm>
#include <cstring>

namespace trovel {
namespace {

// The characters of an HTTP token besides letters and digits.
bool IsTokenCharacter(unsigned char c) {
    // The test for zero is needed because strchr also finds the terminator of its string and would
    // accept a zero byte.
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

bool IsFieldValue(std::string_view value) {
    return std::none_of(value.begin(), value.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return (byte < ' ' && byte != '\t') || byte == 0x7f;
    });
}

bool AddLine(std::string_view line, RequestHeaders* headers) {
    size_t colon = line.find(':');
    std::string_view name = line.substr(0, colon);
    if (colon == std::string_view::npos || name.empty() ||
        !std::all_of(name.begin(), name.end(),
                     [](char c) { return IsTokenCharacter(static_cast<unsigned char>(c)); }) ||
        !IsFieldValue(line.substr(colon + 1))) {
        return false;
    }
    headers->wire.append(line).append("\r\n");
    headers->shown.append(name).append(": ****\r\n");
    return true;
}

}  // namespace

bool ParseRequestHeaders(std::string_view lines, RequestHeaders* headers) {
    *headers = {};
    if (lines.size() > kMaxRequestHeaders) {
        return false;
    }
    while (!lines.empty()) {
        size_t end = lines.find("\r\n");
        // For the last line end is npos and substr takes all that remains. Lines added before a
        // refused one stay in headers, so its contents count only after a true result.
        if (!AddLine(lines.substr(0, end), headers)) {
            return false;
        }
        lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 2);
        if (end != std::string_view::npos && lines.empty()) {
            return false;  // a final line end: an empty line would end the header
        }
    }
    return true;
}

}  // namespace trovel
