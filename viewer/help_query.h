// The viewer's query language: how a help request names a place in an
// infobase.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "flatfile/flat_file_model.h"

namespace gtrx {

// The record a query lands on, or nothing. Two forms:
//
//   [Level NAME/HEADING]  the first record of level NAME whose heading (its
//                         first line) is HEADING, spaces aside;
//   WORDS                 the first record whose text holds WORDS.
//
// NAME is a record level of the infobase ("Title", "Heading 1" to
// "Heading 6") or "Sub-Heading N" for "Heading N+1": in a gathered document
// the page's own heading is Heading 1 and its sections are sub-headings.
// Texts are compared as Windows-1252 bytes; without matchCase, letters of
// either case match.
std::optional<uint32_t> RunQuery(const FlatFileModel& model, std::string_view query,
                                 bool matchCase);

}  // namespace gtrx
