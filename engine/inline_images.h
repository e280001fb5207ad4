// Retrieving the inline images of a run's documents, each at most once.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/url_entry.h"
#include "foundation/file.h"

namespace gtrx {

struct RetrievalRun;

// Failed images of one host, one after the other, after which the run asks
// that host for no more: a page of a million broken images costs this many
// requests, not a million.
inline constexpr uint32_t kImageFailuresBeforeGivingUp = 10;

// Places the fetched file at source beside the flat file: the copy's path
// and size, or none when it cannot be placed. May raise FileWrite.
using PlaceImage = std::function<std::optional<CopiedFile>(const std::string& source)>;

// Makes sure the image that entry names has a copy beside the flat file. The
// first request for a URL fetches it (not subject to the list's depth and
// size bounds or the wait between requests, but to the robots file of its
// host, fetched first when not known yet) and has place copy it; a later
// request for the same URL text gets the first copy's path, with the size 0.
// Returns none, after logging why, when there is no copy: an unknown scheme
// or, while only the origin hosts are followed, a host new to the run (id
// 53), a host given up (id 86), a host whose last images all failed (id
// 130), a robots refusal (ids 99 and 100), or a failed fetch (id 52); the
// refusals count with those of the document being converted (RefusalLog).
// None without a word when place could not make a copy. The fetched file is
// deleted unless it is the user's own. Raises what place raises. The caller
// keeps entry.
std::optional<CopiedFile> RetrieveInlineImage(RetrievalRun& run, UrlEntry& entry,
                                              const PlaceImage& place);

}  // namespace gtrx
