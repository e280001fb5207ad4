/*
 * Works on the parts of a URL: scheme names and codes, path start, bare host, index page twin and
 * text hash. No state is kept beyond one constant name table, which is indexed by SchemeKind and
 * so must follow its order. HostWithoutPort returns a view into the entry, valid only while its
 * hostName is unchanged.
 */
#include "engine/url_entry.h"

#include <algorithm>
#include <cstdio>

namespace gtrx {
namespace {

constexpr const char* kSchemeNames[] = {"http", "file",  "gopher", "ftp",
                                        "wais", "https", "unknown"};

}  // namespace

const char* SchemeName(SchemeKind kind) {
    return kind < SchemeUnknown ? kSchemeNames[kind] : kSchemeNames[SchemeUnknown];
}

SchemeKind SchemeOfName(std::string_view name) {
    for (uint32_t kind = 0; kind < kSchemeSlotCount; ++kind) {
        if (name == kSchemeNames[kind]) {
            return static_cast<SchemeKind>(kind);
        }
    }
    return SchemeUnknown;
}

bool IsWebScheme(SchemeKind kind) {
    return kind == SchemeHttp || kind == SchemeHttps;
}

std::string FormatUrlId(UrlId number) {
    char text[16];
    std::snprintf(text, sizeof text, "%05lu", static_cast<unsigned long>(number));
    return text;
}

size_t UrlPathStart(std::string_view urlText) {
    size_t separator = urlText.find("://");
    if (separator == urlText.npos) {
        return urlText.size();
    }
    // The search starts past the two slashes of "://". With no path, find gives npos, the largest
    // size_t, so min yields the text's length.
    return std::min(urlText.find('/', separator + 3), urlText.size());
}

std::string_view HostWithoutPort(const UrlEntry& entry) {
    std::string_view host = entry.hostName;
    // Without "@", rfind gives npos and adding 1 wraps to 0, keeping the whole host.
    host = host.substr(host.rfind('@') + 1);
    size_t bracket = host.find(']');
    size_t colon = host.find(':', bracket == std::string_view::npos ? 0 : bracket);
    return host.substr(0, colon);
}

std::string DirectoryIndexTwin(const UrlEntry& entry) {
    constexpr std::string_view kIndexFile = "/index.html";
    std::string_view url = entry.urlText;
    if (!IsWebScheme(entry.schemeKind) || url.find('?') != std::string_view::npos ||
        UrlPathStart(url) == url.size()) {
        return {};
    }
    if (url.ends_with('/')) {
        return std::string(url).append(kIndexFile.substr(1));
    }
    if (url.ends_with(kIndexFile)) {
        return std::string(url.substr(0, url.size() - kIndexFile.size() + 1));
    }
    return {};
}

uint32_t HashUrlText(std::string_view urlText) {
    uint32_t hash = 2166136261u;  // FNV-1a
    // Unsigned, so that bytes above 127 are not sign-extended into the hash.
    for (unsigned char c : urlText) {
        hash = (hash ^ c) * 16777619u;
    }
    return hash;
}

}  // namespace gtrx
