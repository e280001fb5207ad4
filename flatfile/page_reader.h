// Reading an infobase one page (one gathered document, as InfobaseIndex
// divides them) at a time, for work over a whole flat file that needs no
// more of it in memory than a page: building the search index.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "flatfile/flat_file_model.h"
#include "flatfile/flat_file_parser.h"
#include "flatfile/infobase_index.h"
#include "foundation/status.h"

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

// Reads the pages of a flat file that is still being written, giving each
// page as ReadPagesOf gives it once the file is whole: a page is given once
// the record after it has begun it, and the last record read so far is read
// again at the next call, as the file may go on inside it.
class PageStream {
  public:
    explicit PageStream(EachPage each, ReleaseBytes release = {});

    // bytes: the file as written so far; at each call the same bytes at the
    // same address, or more of them. False once each returned false.
    bool read(std::string_view bytes) { return readTo(bytes, false); }
    // The same with the whole file: gives the pages left, the last included.
    bool finish(std::string_view bytes) { return readTo(bytes, true); }

  private:
    bool readTo(std::string_view bytes, bool whole);

    EachPage each_;
    ReleaseBytes release_;
    std::unique_ptr<FlatFileParser> parser_;  // made at the first call
    FlatFileParser::RecordStart pageStart_;   // of the page not given yet
    PageDivider dividerAtPageStart_;          // before it judged pageStart_
    uint32_t page_ = 0;
    uint32_t firstRecord_ = 0;  // of the page not given yet, in the whole file
    size_t released_ = 0;
};

// The same for the flat file at path (its object definitions are not read).
// A worded failure when path cannot be read or is no flat file, as
// ReadInfobase says; ok when each stopped the reading by returning false
// (each knows why).
Status ReadPages(const std::string& path, const EachPage& each);

}  // namespace gtrx
