// gtxview --index and --search: the full-text index from the command line.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

namespace gtrx {

// Builds the index of the flat file at path anew and says where, how large
// and how long it took. Returns the exit status: 0, or 1 (error told on
// errorOut) when the file cannot be read or the index not written.
int IndexCommand(const std::string& path, std::ostream& out, std::ostream& errorOut);

struct SearchOptions {
    bool json = false;
    size_t limit = 10;
};

// Prints the pages of the infobase at path that query finds, best first:
// rank, title, heading, URL and a snippet with the words marked "**", then
// how many pages hold them and how long the search took (without opening
// the index). With json, one JSON object for scripts. The index is built
// first when it is missing or stale. Returns 0, 1 when the file cannot be
// read or indexed, 2 when the query searches nothing.
int SearchCommand(const std::string& path, const std::string& query, const SearchOptions& options,
                  std::ostream& out, std::ostream& errorOut);

}  // namespace gtrx
