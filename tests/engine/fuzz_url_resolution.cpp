// Any bytes as a reference and a base (split at the first line feed): what
// resolution makes is a normalised URL, which parsing and resolving again
// leave as it is, and which holds no dot segment, no fragment, no escape of
// an unreserved character, no lower-case escape and no byte that cannot
// stand in a URL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/url_resolution.h"
#include "foundation/error.h"

namespace {

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int HexValue(char c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

bool IsUnreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

void CheckNormalised(const gtrx::UrlEntry& entry) {
    std::string_view url = entry.urlText;
    size_t pathStart = gtrx::UrlPathStart(url);
    if (pathStart == url.size() || url.find('#') != std::string_view::npos ||
        entry.hash != gtrx::HashUrlText(url)) {
        std::abort();
    }
    for (size_t i = 0; i < url.size(); ++i) {
        auto c = static_cast<unsigned char>(url[i]);
        if (c <= ' ' || c > '~' || c == '"' || c == '<' || c == '>') {
            std::abort();
        }
        if (c == '%' && i + 2 < url.size() && IsHex(url[i + 1]) && IsHex(url[i + 2])) {
            bool lower = (url[i + 1] >= 'a' && url[i + 1] <= 'f') ||
                         (url[i + 2] >= 'a' && url[i + 2] <= 'f');
            if (lower || IsUnreserved(static_cast<unsigned char>(HexValue(url[i + 1]) * 16 +
                                                                 HexValue(url[i + 2])))) {
                std::abort();
            }
        }
    }
    std::string_view path = url.substr(pathStart, url.find('?', pathStart) - pathStart);
    std::string segments = std::string(path) + "/";
    if (segments.find("/./") != std::string::npos || segments.find("/../") != std::string::npos) {
        std::abort();
    }
}

// Parsing the normalised text, or resolving it as a reference, changes
// nothing.
void CheckStable(const gtrx::UrlEntry& entry, std::string_view base) {
    gtrx::UrlEntry again;
    if (!gtrx::TryParseUrl(again, 0, entry.urlText) || again.urlText != entry.urlText ||
        again.hostName != entry.hostName || again.schemeKind != entry.schemeKind) {
        std::abort();
    }
    if (gtrx::ResolvedUrlText(entry.urlText, base) != entry.urlText) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t split = input.find('\n');
    std::string_view reference = input.substr(0, split);
    std::string_view base =
        split == std::string_view::npos ? "http://h/a/b.html?q" : input.substr(split + 1);
    gtrx::UrlEntry entry;
    try {
        gtrx::ResolveUrl(entry, 1, reference, base);
    } catch (const gtrx::Error& error) {
        if (error.kind() != gtrx::ErrorKind::InvalidUrl || !entry.urlText.empty()) {
            std::abort();
        }
        return 0;
    }
    CheckNormalised(entry);
    CheckStable(entry, base);
    gtrx::UrlEntry parsed;
    if (gtrx::TryParseUrl(parsed, 0, reference)) {
        CheckNormalised(parsed);
        CheckStable(parsed, base);
    }
    return 0;
}
