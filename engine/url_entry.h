// One URL of a run, and the scheme codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gtrx {

// The scheme of an entry; also the index of its scheme slot in a run. The
// codes live only in memory (project files name schemes), so https could
// take the place after wais, before the one code without a slot.
enum SchemeKind : uint32_t {
    SchemeHttp = 0,
    SchemeFile = 1,
    SchemeGopher = 2,
    SchemeFtp = 3,
    SchemeWais = 4,
    SchemeHttps = 5,
    SchemeUnknown = 6,  // never retrieved
};
inline constexpr uint32_t kSchemeSlotCount = 6;

// "http", "file", "gopher", "ftp", "wais", "https" or "unknown".
const char* SchemeName(SchemeKind kind);

// http and https: two schemes of one web server (the same host name with
// either is the same server).
bool IsWebScheme(SchemeKind kind);

// The scheme named exactly, case included ("HTTP" is unknown).
SchemeKind SchemeOfName(std::string_view name);

// The number that names a listed document: 1 upward in list order, 0 for
// none. At most 65535, so it always fits five digits.
using UrlId = uint32_t;

// number as five zero-padded digits ("%05lu").
std::string FormatUrlId(UrlId number);

// Where the path of urlText begins: at its first "/" after "://"; at the
// text's end when there is no path (or no "://").
size_t UrlPathStart(std::string_view urlText);

// Any 32-bit hash of the URL text; only UrlIndex depends on its values.
uint32_t HashUrlText(std::string_view urlText);

// A URL as the engine holds, fetches and compares it: normalised when made
// (url_resolution.h), then compared byte for byte. Made by ParseUrl or
// ResolveUrl; owned by its creator until a UrlIndex takes it over.
struct UrlEntry {
    uint32_t hash = 0;  // HashUrlText(urlText)
    // Links of the bucket chain of the one UrlIndex that holds the entry.
    UrlEntry* chainNext = nullptr;
    UrlEntry* chainPrev = nullptr;
    UrlId number = 0;  // set when the entry joins the retrieval list
    // Link distance from a start URL: 0 for start and project-file URLs and for
    // the engine's own entries; a link found in a level-n document has n + 1.
    uint8_t level = 0;
    SchemeKind schemeKind = SchemeUnknown;
    std::string hostName;  // between "://" and the path, port included
    std::string urlText;
};

// The host of entry's hostName without user information and port (an IPv6
// address keeps its brackets), in lower case as URLs hold it.
std::string_view HostWithoutPort(const UrlEntry& entry);

// The other URL of the same document on a web server, whose index file of
// a directory is "index.html": "http://h/d/index.html" for "http://h/d/",
// and the reverse. Empty for a URL of another scheme, one with a query, and
// one that names neither a directory nor its index file.
std::string DirectoryIndexTwin(const UrlEntry& entry);

}  // namespace gtrx
