// The one gate through which URLs join a run's retrieval list.
#pragma once

#include <memory>
#include <string_view>

#include "engine/host.h"
#include "engine/url_entry.h"

namespace gtrx {

struct RetrievalRun;

// Appends entry to the run's list when it passes the run's bounds, checked in
// this order: not listed yet, not deeper than the depth setting, a supported
// scheme, an allowed host (no port of another service, origin-only, robots,
// not given up), the run's scope (start directories, include and exclude
// patterns) for a link, a convertible file type (and no image link unless
// wanted, once the initial list is built), room in the list. Each refusal is
// written to the log with the URL; one out of the scope once in the run. A
// URL at level 0 (a start or project-file URL) adds its directory to the
// scope's start directories.
// Returns true when the list took the entry over (entry is then null);
// false leaves it with the caller. *numberOut (when given) receives the new
// UrlId, the UrlId of the equal listed entry for a duplicate, or 0.
// A host met for the first time is added to its slot, even when the URL is
// then refused for its type or for want of room.
bool AddUrl(RetrievalRun& run, UrlId* numberOut, std::unique_ptr<UrlEntry>& entry);

// The text after the last "." of the URL's last path segment; empty when the
// path is "/" alone or its last segment has no ".".
std::string_view UrlExtension(std::string_view urlText);

// File types that are never converted, and image types (today's PNG, SVG,
// WebP and icons among them; exact, lower case, except that "Z" counts as
// "z").
bool IsNotConvertible(std::string_view extension);
bool IsImage(std::string_view extension);

// Lists the start URL at level 0. Returns false when the run must end
// without walking its list: the scheme is not supported, the URL cannot be
// parsed or memory ran out (each reported).
bool BuildStartList(RetrievalRun& run, std::string_view startUrlText);

}  // namespace gtrx
