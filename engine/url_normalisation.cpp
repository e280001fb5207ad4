/*
 * Brings the parts of a URL to one spelling, so that equal URLs can be compared as bytes.
 * AppendNormalisedEncoding settles the percent escapes, and NormalisedAuthority builds on it,
 * lowering the host and dropping a default port. RemoveDotSegments resolves "." and ".." in a
 * path, with HasDotSegment as a cheap test for whether there may be any. The functions share only
 * constant tables and take ASCII rules throughout, whatever the locale.
 */
#include "engine/url_normalisation.h"

#include <algorithm>
#include <array>

namespace gtrx {
namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsUnreserved(char c) {
    return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

int HexValue(char c) {
    if (IsAsciiDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    // Negative marks a character that is no hex digit, which callers test for before using the
    // value.
    return -1;
}

// A "%" that begins no escape is one too. A table, as every byte of a URL
// is looked up.
constexpr std::array<bool, 256> kMustBeEncoded = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) {
        // Control characters, the space, DEL and all bytes above 127 fall under the two range
        // tests. "%" is included so that a run of plain text stops at each escape for it to be
        // examined.
        table[c] = c <= ' ' || c > '~' || c == '%' || c == '"' || c == '<' || c == '>' ||
                   c == '`' || c == '{' || c == '}';
    }
    return table;
}();

bool MustBeEncoded(unsigned char c) {
    return kMustBeEncoded[c];
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendEscape(std::string& out, unsigned char c) {
    out += '%';
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 0xF];
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view DefaultPort(SchemeKind scheme) {
    switch (scheme) {
        case SchemeHttp:
            return "80";
        case SchemeHttps:
            return "443";
        case SchemeFtp:
            return "21";
        case SchemeGopher:
            return "70";
        case SchemeWais:
            return "210";
        default:
            // No port equals the empty text, so a file or unknown scheme keeps whatever port was
            // written.
            return {};
    }
}

// The last segment written to out goes, with the "/" before it.
void RemoveLastSegment(std::string& out) {
    // "/a/b" becomes "/a". Text without a slash is emptied, and empty text stays so, which lets
    // surplus ".." segments stop at the root.
    size_t slash = out.rfind('/');
    out.erase(slash == std::string::npos ? 0 : slash);
}

}  // namespace

std::string AsciiLowered(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLower);
    return lower;
}

bool IsSchemeName(std::string_view name) {
    // The emptiness test must come first, as front() needs a character.
    return !name.empty() && IsAsciiLetter(name.front()) &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '+' || c == '-' || c == '.';
           });
}

// Most of a URL needs no change and goes in runs.
void AppendNormalisedEncoding(std::string& out, std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        size_t kept = i;
        while (kept < text.size() && !MustBeEncoded(static_cast<unsigned char>(text[kept]))) {
            ++kept;
        }
        out.append(text.substr(i, kept - i));
        i = kept;
        if (i == text.size()) {
            break;
        }
        char c = text[i];
        // An escape needs two characters after the "%", so one cut off at the end of the text
        // counts as a bare "%".
        int high = c == '%' && i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        int low = high >= 0 ? HexValue(text[i + 2]) : -1;
        if (low >= 0) {
            auto decoded = static_cast<unsigned char>(high * 16 + low);
            // "%7e" becomes "~", while "%2f" stays an escape, as "%2F", because a decoded slash
            // would divide the path differently.
            if (IsUnreserved(static_cast<char>(decoded))) {
                out += static_cast<char>(decoded);
            } else {
                AppendEscape(out, decoded);
            }
            i += 3;
        } else {
            // A bare "%" becomes "%25", so "%zz" gives "%25zz". A second pass leaves that
            // unchanged, since "%25" is by then a valid escape.
            AppendEscape(out, static_cast<unsigned char>(c));
            i += 1;
        }
    }
}

// A path's dots are few (a file name's extension), its slashes many.
bool HasDotSegment(std::string_view path) {
    for (size_t dot = path.find('.'); dot != std::string_view::npos;
         dot = path.find('.', dot + 1)) {
        // Any segment that starts with a dot counts, even "/.x", which RemoveDotSegments would
        // copy unchanged. A dot inside a name, as in "a.html", does not.
        if (dot == 0 || path[dot - 1] == '/') {
            return true;
        }
    }
    return false;
}

std::string RemoveDotSegments(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    // Each turn shortens path or replaces it by "/", which the last branch then consumes, so the
    // loop ends. For "/a/b/../c", out grows to "/a/b", falls back to "/a" and ends as "/a/c".
    while (!path.empty()) {
        if (path.starts_with("../")) {
            path.remove_prefix(3);
        } else if (path.starts_with("./")) {
            path.remove_prefix(2);
        } else if (path.starts_with("/./")) {
            path.remove_prefix(2);
        } else if (path == "/.") {
            path = "/";
        } else if (path.starts_with("/../")) {
            // Three of the four characters go: the last slash stays to begin the next segment.
            path.remove_prefix(3);
            RemoveLastSegment(out);
        } else if (path == "/..") {
            // The slash left behind keeps the result a directory: "/a/b/.." gives "/a/".
            path = "/";
            RemoveLastSegment(out);
        } else if (path == "." || path == "..") {
            path = {};
        } else {
            // Searching from 1 skips the segment's own leading slash, so at least one character is
            // taken.
            size_t end = path.find('/', 1);
            end = end == std::string_view::npos ? path.size() : end;
            out.append(path.substr(0, end));
            path.remove_prefix(end);
        }
    }
    return out;
}

std::string NormalisedAuthority(std::string_view authority, SchemeKind scheme) {
    // The last "@" ends the user information, whose case is kept; only the host after it is
    // lowered.
    size_t at = authority.rfind('@');
    size_t hostStart = at == std::string_view::npos ? 0 : at + 1;
    // A colon inside an IPv6 literal's brackets is no port's.
    size_t bracket = authority.find(']', hostStart);
    size_t colon = authority.find(':', bracket == std::string_view::npos ? hostStart : bracket);
    std::string_view port =
        colon == std::string_view::npos ? std::string_view() : authority.substr(colon + 1);
    std::string normal;
    AppendNormalisedEncoding(normal, authority.substr(0, hostStart));
    size_t hostAt = normal.size();
    // Without a colon the count is still huge after the subtraction, and substr cuts it to the
    // rest of the authority.
    AppendNormalisedEncoding(normal, authority.substr(hostStart, colon - hostStart));
    for (size_t i = hostAt; i < normal.size(); ++i) {
        if (normal[i] == '%' && i + 2 < normal.size() && HexValue(normal[i + 1]) >= 0 &&
            HexValue(normal[i + 2]) >= 0) {
            i += 2;  // an escape keeps its capitals
        } else {
            normal[i] = AsciiLower(normal[i]);
        }
    }
    // The port is compared as text: for http, "h:80" and "h:" both become "h", but "h:080" keeps
    // its port.
    if (!port.empty() && port != DefaultPort(scheme)) {
        normal += ':';
        AppendNormalisedEncoding(normal, port);
    }
    return normal;
}

}  // namespace gtrx
