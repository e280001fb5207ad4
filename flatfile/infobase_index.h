// How the viewer divides an infobase: pages (the gathered documents) and the
// contents (their titles and headings).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "flatfile/flat_file_model.h"

namespace gtrx {

// One gathered document: the records from its title (or its note) to the
// next document's.
struct InfobasePage {
    uint32_t firstRecord = 0;
    uint32_t endRecord = 0;
    std::string title;  // UTF-8, as the model holds text
    std::string url;    // from the document's note; empty when it has none
};

// A line of the contents: a page (depth 0) or a heading in it (depth 1 to 6
// for "Heading 1" to "Heading 6").
struct ContentsEntry {
    uint32_t record = 0;
    uint32_t page = 0;
    int depth = 0;
    // A page's entry whose title other pages share is followed by the last
    // part of its URL's path ("Index (genindex-A.html)").
    std::string title;
};

// Where pages begin, told record by record in the order of the file.
class PageDivider {
  public:
    // Whether record, the one after those told so far (of this model or the
    // models before it), begins a page.
    bool beginsPage(const FlatFileModel& model, uint32_t record);

  private:
    bool pageHasContent_ = false;
    bool pageHasNote_ = false;
};

// Built once per opened infobase; the model must outlive it.
class InfobaseIndex {
  public:
    // firstPageNumber: where the model holds part of an infobase, the number
    // of its first page in the whole (a page without title or URL is called
    // after its number).
    explicit InfobaseIndex(const FlatFileModel& model, uint32_t firstPageNumber = 0);

    const std::vector<InfobasePage>& pages() const { return pages_; }
    const std::vector<ContentsEntry>& contents() const { return contents_; }
    // The page that holds record.
    uint32_t pageOf(uint32_t record) const;

  private:
    void addPage(uint32_t firstRecord, uint32_t endRecord);
    void distinguishSameTitles();

    const FlatFileModel& model_;
    uint32_t firstPageNumber_;
    std::vector<InfobasePage> pages_;
    std::vector<ContentsEntry> contents_;
};

// utf8 cut to at most maxBytes at a character's end, with "..." when cut:
// titles and URLs of any length must stay drawable in one request.
std::string Abbreviated(std::string_view utf8, size_t maxBytes);

// The heading level of a record level name: 1 to 6 for "Heading 1" to
// "Heading 6", 0 otherwise.
int HeadingLevel(std::string_view levelName);

}  // namespace gtrx
