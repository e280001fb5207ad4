// Reading an infobase one page (one gathered document, as InfobaseIndex
// divides them) at a time, for work over a whole flat file that needs no
// more of it in memory than a page: building the search index.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "flatfile/flat_file_model.h"
#include "flatfile/flat_file_parser.h"
#include "flatfile/infobase_index.h"

namespace gtrx {

// One page, parsed into a model of its own. Valid during the call it is
// given to.
struct PageRead {
    // The page's records from 0, as the reader of the whole file gives them
    // (lines and offsets counted in the whole file), and after them at most
    // the record that begins the next page.
    const FlatFileModel& model;
    const InfobasePage& page;  // as InfobaseIndex finds it in model
    uint32_t number;           // of the page in the whole file, from 0
    uint32_t firstRecord;      // the number of its first record in the whole file
    uint64_t end;              // the byte after it: the next page's first, else the file's size
};

using EachPage = std::function<bool(const PageRead&)>;

// Calls each for the pages of a flat file's bytes, in order, until it
// returns false; returns whether it never did. release, when given, is
// called now and then with an offset before which no byte is read again.
bool ReadPagesOf(std::string_view bytes, const EachPage& each, const ReleaseBytes& release = {});

// The same for the flat file at path (its object definitions are not read).
// False when path cannot be read or is no flat file (error set as
// ReadInfobase sets it), or when each returned false.
bool ReadPages(const std::string& path, const EachPage& each, std::string& error);

}  // namespace gtrx
