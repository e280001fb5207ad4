// Retrieving the inline images of a run's documents, each at most once.
#pragma once

#include <functional>
#include <string>

#include "engine/url_entry.h"

namespace gtrx {

struct RetrievalRun;

// Makes sure the image that entry names has a local copy. The first request
// for a URL fetches it (not subject to the list's depth and size bounds or
// the wait between requests, but to the robots file of its host, fetched
// first when not known yet) and copies it to localName, the path reserveName
// gives (called only then, as reserving costs a file; an empty path: none
// could be reserved, and there is no copy, nothing logged); a later request
// for the same URL text sets *foundBefore and sets localName to the path of
// the first copy. Returns false, after logging why, when there is no copy: an
// unknown scheme or, while only the origin hosts are followed, a host new to
// the run (id 53), a host given up (id 86), a robots refusal (ids 99 and
// 100), or a failed fetch (id 52). Raises FileWrite when the copy cannot be
// written. The caller keeps entry.
bool RetrieveInlineImage(RetrievalRun& run, bool* foundBefore, std::string& localName,
                         UrlEntry& entry, const std::function<std::string()>& reserveName);

// Copies the file at source to destination; with deleteSource, source (the
// network library's temporary file) is deleted afterwards, also when the copy
// failed. A partial destination may remain after a failed read; a failed
// write raises FileWrite (see CopyFileBytes).
bool CopyImageFile(bool deleteSource, const std::string& destination, const std::string& source);

}  // namespace gtrx
