// Making URL entries from absolute URLs and from references in documents.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/url_entry.h"

namespace gtrx {

// Every URL the engine makes is normalised (RFC 3986, section 6), so that
// two texts of one resource are one text: the scheme and the host in lower
// case, no default port, the percent-encoding normalised (an unreserved
// character never escaped, hex digits in upper case, blanks and bytes above
// 0x7E escaped), no "." or ".." segments, "/" for an empty path, and no
// fragment.

// Fills entry from an absolute URL: leading blanks and tabs are skipped; the
// scheme is the text before the first ":", a scheme name followed by "//".
// File URLs become "file://localhost" plus their path (a "|" in the drive
// position becomes ":"). Raises Error(InvalidUrl, 0, text) and leaves the
// entry with SchemeUnknown and empty texts when the text is no such URL or
// holds a control byte (below 0x20, or 0x7F).
void ParseUrl(UrlEntry& entry, uint8_t level, std::string_view text);

// ParseUrl, with false instead of Error(InvalidUrl); other errors pass on.
bool TryParseUrl(UrlEntry& entry, uint8_t level, std::string_view text);

// Fills entry from a reference found in the document whose absolute URL is
// base, as RFC 3986 resolves it (section 5.2): "scheme://..." as ParseUrl,
// "//server/path" on the base's scheme, "/path" on the base's server, "?query"
// on the base's path, anything else relative to the base's directory, ".."
// climbing no higher than the root; a fragment is dropped. The text before a
// ":" is a scheme only when it is a scheme name ("Help:Contents" is one,
// "/wiki/Help:Contents" and "c.cgi?t=12:30" are relative); "scheme:path"
// without "//" is relative when the scheme is the base's, else on the base's
// server. Raises Error(InvalidUrl) for a reference of a scheme the engine
// does not know without "//" (mailto:, say), for one holding a control byte,
// and for an invalid base; the entry is then left with SchemeUnknown and
// empty texts.
void ResolveUrl(UrlEntry& entry, uint8_t level, std::string_view reference, std::string_view base);

// ResolveUrl, with false instead of Error(InvalidUrl); other errors pass on.
bool TryResolveUrl(UrlEntry& entry, uint8_t level, std::string_view reference,
                   std::string_view base);

// The urlText ResolveUrl makes of reference and base; empty when it raises
// InvalidUrl.
std::string ResolvedUrlText(std::string_view reference, std::string_view base);

}  // namespace gtrx
