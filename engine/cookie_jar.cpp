/*
 * Turns cookies.txt text into a list of cookies and picks those that go with a request. Read
 * splits the text into lines and each line into fields, drops what it cannot use, and stores
 * domains in the form that headerValue compares with a host. headerValue filters by scheme,
 * expiry, host and path, then orders and joins what is left without changing the jar.
 */
#include "engine/cookie_jar.h"

#include <strings.h>

#include <algorithm>
#include <charconv>

#include "engine/url_normalisation.h"

namespace gtrx {
namespace {

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";

// Empty fields count: "a", two tabs and "b" give three fields, and an empty line gives one. For
// the last field the length computed from npos is too large, and substr stops at the end of the
// line.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (size_t start = 0;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string_view::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

bool HasControlByte(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Without the cast, bytes from 0x80 could be negative and UTF-8 text would be taken for
        // control bytes.
        auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7f;
    });
}

bool IsTrue(std::string_view field) {
    return field.size() == 4 && strncasecmp(field.data(), "TRUE", 4) == 0;
}

bool DomainMatches(std::string_view host, std::string_view domain, bool subdomains) {
    if (host == domain) {
        return true;
    }
    return subdomains && host.size() > domain.size() && host.ends_with(domain) &&
           host[host.size() - domain.size() - 1] == '.';
}

// RFC 6265's path-match.
bool PathMatches(std::string_view requestPath, std::string_view cookiePath) {
    if (!requestPath.starts_with(cookiePath)) {
        return false;
    }
    // The match must end at a segment boundary: /docs covers /docs and /docs/a but not /docsold.
    return requestPath.size() == cookiePath.size() || cookiePath.ends_with('/') ||
           requestPath[cookiePath.size()] == '/';
}

}  // namespace

CookieJar CookieJar::Read(std::string_view text) {
    CookieJar jar;
    while (!text.empty()) {
        size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // Skips the newline too; the min covers a last line that has none.
        text.remove_prefix(std::min(end + 1, text.size()));
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.starts_with(kHttpOnlyPrefix)) {
            line.remove_prefix(kHttpOnlyPrefix.size());
        } else if (line.starts_with('#')) {
            continue;
        }
        std::vector<std::string_view> fields = Fields(line);
        int64_t expiry = 0;
        // The field count is tested first, because the tests after it index into fields.
        if (fields.size() != 7 || HasControlByte(line) || fields[0].empty() || fields[5].empty() ||
            std::from_chars(fields[4].data(), fields[4].data() + fields[4].size(), expiry).ec !=
                std::errc()) {
            continue;
        }
        Cookie cookie;
        std::string_view domain = fields[0];
        // A leading dot shares the cookie with subdomains even when the second field does not say
        // TRUE.
        cookie.subdomains = IsTrue(fields[1]) || domain.starts_with('.');
        if (domain.starts_with('.')) {
            domain.remove_prefix(1);
        }
        cookie.domain = AsciiLowered(domain);
        cookie.path = fields[2].empty() ? "/" : std::string(fields[2]);
        cookie.secureOnly = IsTrue(fields[3]);
        cookie.expiry = expiry;
        cookie.name = fields[5];
        cookie.value = fields[6];
        jar.cookies_.push_back(std::move(cookie));
    }
    return jar;
}

std::string CookieJar::headerValue(const UrlEntry& url, std::time_t now) const {
    if (!IsWebScheme(url.schemeKind)) {
        return {};
    }
    std::string_view host = HostWithoutPort(url);
    std::string_view text = url.urlText;
    size_t pathStart = UrlPathStart(text);
    // The query takes no part in the match: /a/b?x=1 is compared as /a/b.
    std::string_view path = text.substr(pathStart, text.find('?', pathStart) - pathStart);
    std::vector<const Cookie*> sent;
    for (const Cookie& cookie : cookies_) {
        if ((cookie.expiry == 0 || cookie.expiry > now) &&
            (!cookie.secureOnly || url.schemeKind == SchemeHttps) &&
            DomainMatches(host, cookie.domain, cookie.subdomains) &&
            PathMatches(path, cookie.path)) {
            sent.push_back(&cookie);
        }
    }
    // The sort is stable, so cookies with paths of equal length keep the order of the file.
    std::stable_sort(sent.begin(), sent.end(), [](const Cookie* a, const Cookie* b) {
        return a->path.size() > b->path.size();
    });
    std::string value;
    for (const Cookie* cookie : sent) {
        value.append(value.empty() ? "" : "; ")
            .append(cookie->name)
            .append("=")
            .append(cookie->value);
    }
    return value;
}

}  // namespace gtrx
