// Where the words of a query stand in a page, and the few lines around them
// that a hit shows.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "flatfile/flat_file_model.h"
#include "search/search_query.h"

namespace gtrx {

// A stretch of a record's text with the query's words marked.
struct Snippet {
    uint32_t record = 0;  // the record it comes from
    std::string heading;  // of the section it stands in (or the page title's record)
    std::string text;     // UTF-8, with "..." where it is cut
    std::vector<std::pair<uint32_t, uint32_t>> marks;  // bytes of text, in order
};

// The snippet of records [firstRecord, endRecord) of model for terms: from
// the record that holds the most of them (the first such), around its first
// marked word, at most about maxBytes long. Without any word there, the
// start of the first record that has text.
Snippet SnippetOf(const FlatFileModel& model, uint32_t firstRecord, uint32_t endRecord,
                  const std::vector<SearchTerm>& terms, size_t maxBytes = 200);

// The same for a page read from the flat file as bytes, whose first record
// is firstRecord (the file's first when the bytes do not begin with a record
// break). Only the records that can hold the words are read: those whose
// bytes hold them, letters of either case; a word outside ASCII makes every
// record a candidate.
Snippet SnippetOfBytes(std::string_view page, uint32_t firstRecord,
                       const std::vector<SearchTerm>& terms, size_t maxBytes = 200);

// text with its marks between open and close ("**").
std::string MarkedText(const Snippet& snippet, std::string_view open, std::string_view close);

}  // namespace gtrx
