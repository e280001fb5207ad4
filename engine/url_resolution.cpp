#include "engine/url_resolution.h"

#include <algorithm>
#include <string>

#include "engine/url_normalisation.h"
#include "foundation/error.h"

namespace gtrx {
namespace {

std::string_view SkipBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    return text;
}

[[noreturn]] void RaiseInvalid(UrlEntry& entry, std::string_view text) {
    entry.schemeKind = SchemeUnknown;
    entry.hostName.clear();
    entry.urlText.clear();
    throw Error(ErrorKind::InvalidUrl, 0, std::string(text));
}

// Control bytes have no place in a URL: a CR or LF in one would split the
// lines of the files and terminals it is written to.
bool HasControlByte(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

// The text before a fragment: the fragment names a place in a document,
// never another document.
std::string_view WithoutFragment(std::string_view text) {
    return text.substr(0, text.find('#'));
}

// A path (up to a "?") and a query (from the "?" on, empty when there is
// none).
struct PathAndQuery {
    std::string_view path;
    std::string_view query;
};

PathAndQuery SplitQuery(std::string_view text) {
    size_t question = std::min(text.find('?'), text.size());
    return {text.substr(0, question), text.substr(question)};
}

// scheme "://" hostName, then path and query with their percent-encoding
// normalised and the path's dot segments removed; "/" for an empty path.
// Written in place: most paths have no dot segment, and links come by the
// thousand.
std::string ComposedUrl(std::string_view scheme, std::string_view hostName, std::string_view path,
                        std::string_view query) {
    std::string text;
    text.reserve(scheme.size() + 3 + hostName.size() + path.size() + query.size() + 1);
    text.append(scheme).append("://").append(hostName);
    size_t pathStart = text.size();
    AppendNormalisedEncoding(text, path);
    if (std::string_view encodedPath = std::string_view(text).substr(pathStart);
        HasDotSegment(encodedPath)) {
        std::string cleanPath = RemoveDotSegments(encodedPath);
        text.replace(pathStart, std::string::npos, cleanPath);
    }
    if (text.size() == pathStart) {
        text += '/';
    }
    AppendNormalisedEncoding(text, query);
    return text;
}

constexpr std::string_view kFileUrlStart = "file://localhost/";

// A drive letter written "D|" in a file URL's path becomes "D:".
void WriteDriveLetter(std::string& fileUrl) {
    size_t drive = kFileUrlStart.size() + 1;
    if (fileUrl.size() > drive && fileUrl[drive] == '|') {
        fileUrl[drive] = ':';
    }
}

// ParseUrl without the hash.
void ParseUrlText(UrlEntry& entry, uint8_t level, std::string_view text) {
    text = SkipBlanks(text);
    entry.level = level;
    size_t colon = text.find(':');
    if (colon == text.npos || HasControlByte(text) || !IsSchemeName(text.substr(0, colon)) ||
        text.substr(colon + 1, 2) != "//") {
        RaiseInvalid(entry, text);
    }
    std::string scheme = AsciiLowered(text.substr(0, colon));
    entry.schemeKind = SchemeOfName(scheme);
    std::string_view rest = WithoutFragment(text.substr(colon + 3));
    if (entry.schemeKind == SchemeFile) {
        size_t pathStart = rest.find('/');
        if (pathStart == rest.npos) {
            RaiseInvalid(entry, text);
        }
        PathAndQuery parts = SplitQuery(rest.substr(pathStart));
        entry.hostName = "localhost";
        entry.urlText = ComposedUrl(scheme, entry.hostName, parts.path, parts.query);
        WriteDriveLetter(entry.urlText);
        return;
    }
    size_t authorityEnd = std::min(rest.find_first_of("/?"), rest.size());
    PathAndQuery parts = SplitQuery(rest.substr(authorityEnd));
    entry.hostName = NormalisedAuthority(rest.substr(0, authorityEnd), entry.schemeKind);
    entry.urlText = ComposedUrl(scheme, entry.hostName, parts.path, parts.query);
}

// The scheme text of a parsed URL, before its "://".
std::string_view SchemeText(std::string_view urlText) {
    return urlText.substr(0, urlText.find(':'));
}

// reference, which has no scheme of its own, against the parsed base in
// entry (RFC 3986, 5.2.2), into entry.
void ResolveRelative(UrlEntry& entry, std::string_view reference) {
    std::string_view base = entry.urlText;
    std::string_view scheme = SchemeText(base);
    if (reference.starts_with("//")) {
        ParseUrlText(entry, entry.level, std::string(scheme) + ":" + std::string(reference));
        return;
    }
    PathAndQuery baseParts = SplitQuery(base.substr(UrlPathStart(base)));
    PathAndQuery parts = SplitQuery(reference);
    std::string path;
    std::string_view query = parts.query;
    if (parts.path.empty()) {
        path = baseParts.path;
        if (reference.find('?') == std::string_view::npos) {
            query = baseParts.query;
        }
    } else if (parts.path.front() == '/') {
        path = parts.path;
    } else {
        path.assign(baseParts.path.substr(0, baseParts.path.rfind('/') + 1)).append(parts.path);
    }
    entry.urlText = ComposedUrl(scheme, entry.hostName, path, query);
    if (entry.schemeKind == SchemeFile) {
        WriteDriveLetter(entry.urlText);
    }
}

// ResolveUrl without the hash, which a caller that only wants the text does
// not need.
void ResolveUrlText(UrlEntry& entry, uint8_t level, std::string_view reference,
                    std::string_view base) {
    reference = WithoutFragment(SkipBlanks(reference));
    if (HasControlByte(reference)) {
        RaiseInvalid(entry, reference);
    }
    size_t colon = reference.find(':');
    bool hasScheme = colon != reference.npos && IsSchemeName(reference.substr(0, colon));
    std::string_view rest = hasScheme ? reference.substr(colon + 1) : reference;
    if (hasScheme && rest.starts_with("//")) {
        ParseUrlText(entry, level, reference);
        return;
    }
    SchemeKind scheme =
        hasScheme ? SchemeOfName(AsciiLowered(reference.substr(0, colon))) : SchemeHttp;
    if (hasScheme && scheme == SchemeUnknown) {
        RaiseInvalid(entry, reference);  // mailto:, javascript: and the like
    }
    ParseUrlText(entry, level, base);
    if (!hasScheme || scheme == entry.schemeKind) {
        ResolveRelative(entry, rest);
        return;
    }
    // Another scheme without a server names the base's server.
    std::string text = AsciiLowered(reference.substr(0, colon)) + "://" + entry.hostName +
                       (rest.starts_with('/') ? "" : "/") + std::string(rest);
    ParseUrlText(entry, level, text);
}

}  // namespace

void ParseUrl(UrlEntry& entry, uint8_t level, std::string_view text) {
    ParseUrlText(entry, level, text);
    entry.hash = HashUrlText(entry.urlText);
}

bool TryParseUrl(UrlEntry& entry, uint8_t level, std::string_view text) {
    try {
        ParseUrl(entry, level, text);
        return true;
    } catch (const Error& e) {
        if (e.kind() != ErrorKind::InvalidUrl) {
            throw;
        }
        return false;
    }
}

void ResolveUrl(UrlEntry& entry, uint8_t level, std::string_view reference, std::string_view base) {
    ResolveUrlText(entry, level, reference, base);
    entry.hash = HashUrlText(entry.urlText);
}

bool TryResolveUrl(UrlEntry& entry, uint8_t level, std::string_view reference,
                   std::string_view base) {
    try {
        ResolveUrl(entry, level, reference, base);
        return true;
    } catch (const Error& e) {
        if (e.kind() != ErrorKind::InvalidUrl) {
            throw;
        }
        return false;
    }
}

std::string ResolvedUrlText(std::string_view reference, std::string_view base) {
    UrlEntry entry;
    try {
        ResolveUrlText(entry, 0, reference, base);
    } catch (const Error& error) {
        if (error.kind() != ErrorKind::InvalidUrl) {
            throw;
        }
        return {};
    }
    return std::move(entry.urlText);
}

}  // namespace gtrx
