// The full-text index of an infobase: one SQLite file (FTS5) beside the flat
// file, "site.vff.index" for "site.vff", that lists every page by its
// title, headings, text and URL, and knows the flat file it was made from.
//
// The index is written to a private name in its folder and renamed into
// place, so that a reader never sees half of one. It is stale when the flat
// file's size or time of change, or a hash of its first and last 64 KB, no
// longer match what it recorded; a stale or missing index is built anew.
// Where the flat file's folder cannot be written, the index lives under
// $XDG_CACHE_HOME/gatherix/ (default ~/.cache) instead, named after a hash
// of the flat file's absolute path. In a folder where other users may put
// files, an index beside the flat file is read only when it is this user's
// own ordinary file with one name; another is left alone.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flatfile/flat_file_model.h"
#include "foundation/status.h"
#include "search/search_query.h"
#include "search/snippet.h"

namespace gtrx {

// One page that a query found, best first.
struct SearchHit {
    uint32_t page = 0;  // as InfobaseIndex numbers pages, from 0
    std::string title;
    std::string url;
    double score = 0;  // BM25: lower is better
    Snippet snippet;
};

class SearchIndex {
  public:
    ~SearchIndex();
    SearchIndex(const SearchIndex&) = delete;
    SearchIndex& operator=(const SearchIndex&) = delete;

    // The index beside the flat file.
    static std::string PathBeside(const std::string& flatFilePath);
    // The index in the cache folder.
    static std::string PathInCache(const std::string& flatFilePath);

    // Writes the index of the infobase at flatFilePath beside it (or in the
    // cache folder when its folder cannot be written), reading the flat file
    // a page at a time: the memory it takes grows with the largest page, not
    // with the file. SQLite builds the index in a folder of its own under
    // $TMPDIR, from where it is copied into place. Returns the index's path,
    // or a worded failure saying why it cannot be written.
    static Result<std::string> Refresh(const std::string& flatFilePath);

    // The index of the flat file, up to date: opened where it is, or built
    // (reading the flat file) when it is missing or stale; rebuilt tells
    // which. A worded failure when neither works.
    static Result<std::unique_ptr<SearchIndex>> Open(const std::string& flatFilePath,
                                                     bool* rebuilt = nullptr);

    const std::string& path() const { return path_; }
    uint32_t pageCount() const { return pageCount_; }

    // The best limit pages for query, with snippets from the flat file; the
    // number of pages found in all into total.
    std::vector<SearchHit> search(const SearchQuery& query, size_t limit, size_t* total);

    // The same, with snippets from model (the infobase as opened) instead.
    std::vector<SearchHit> search(const SearchQuery& query, size_t limit, size_t* total,
                                  const FlatFileModel& model);

  private:
    SearchIndex(sqlite3* db, std::string path, std::string flatFilePath);
    struct PageRow;
    std::vector<PageRow> rankedPages(const SearchQuery& query, size_t limit, size_t* total);

    sqlite3* db_;
    std::string path_;
    std::string flatFilePath_;
    uint32_t pageCount_ = 0;
};

}  // namespace gtrx
