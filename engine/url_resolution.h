// Making URL entries from absolute URLs and from references in documents.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/url_entry.h"

namespace gtrx {

// Fills entry from an absolute URL: leading blanks and tabs are skipped; the
// scheme is the text before the first ":", which must be followed by "//".
// File URLs become "file://localhost" plus their path (a "|" in the drive
// position becomes ":"); other URLs keep their text, with "/" appended when
// nothing follows the host. Raises Error(InvalidUrl, 0, text) and leaves the
// entry with SchemeUnknown and empty texts when the text is no such URL or
// holds a control byte (below 0x20, or 0x7F).
void ParseUrl(UrlEntry& entry, uint8_t level, std::string_view text);

// ParseUrl, with false instead of Error(InvalidUrl); other errors pass on.
bool TryParseUrl(UrlEntry& entry, uint8_t level, std::string_view text);

// Fills entry from a reference found in the document whose absolute URL is
// base: an absolute reference as ParseUrl; "scheme:path" on the base's host;
// "/path" on the base's scheme and host; anything else relative to the base's
// directory, with leading "../" groups climbing no higher than the root. The
// caller removes any fragment first. Raises Error(InvalidUrl) for a reference
// whose text before a ":" is not a known scheme, for a result holding a
// control byte, and for an invalid base; the
// entry is then left with SchemeUnknown and empty texts.
void ResolveUrl(UrlEntry& entry, uint8_t level, std::string_view reference, std::string_view base);

// The urlText ResolveUrl makes of reference and base; empty when it raises
// InvalidUrl.
std::string ResolvedUrlText(std::string_view reference, std::string_view base);

}  // namespace gtrx
