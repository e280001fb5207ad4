// Feeds arbitrary text to the search's query parser and checks what the
// index relies on: every query it makes is one FTS5 accepts (run against a
// real FTS5 table of the index's columns), and a query that searches
// something keeps at least one word to show.
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "search/search_query.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

sqlite3* Index() {
    static sqlite3* db = [] {
        sqlite3* opened = nullptr;
        Check(sqlite3_open(":memory:", &opened) == SQLITE_OK);
        Check(sqlite3_exec(opened,
                           "CREATE VIRTUAL TABLE text USING fts5(title, headings, body, url, "
                           "tokenize='unicode61 remove_diacritics 2');"
                           "INSERT INTO text VALUES('a title', 'a heading', 'body text', 'url');",
                           nullptr, nullptr, nullptr) == SQLITE_OK);
        return opened;
    }();
    return db;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gtrx::SearchQuery query =
        gtrx::ParseSearchQuery(std::string_view(reinterpret_cast<const char*>(data), size));
    Check(query.match.empty() != query.error.empty());
    if (query.match.empty()) {
        return 0;
    }
    Check(!query.terms.empty());
    sqlite3_stmt* statement = nullptr;
    Check(sqlite3_prepare_v2(Index(), "SELECT rowid FROM text WHERE text MATCH ?1", -1, &statement,
                             nullptr) == SQLITE_OK);
    sqlite3_bind_text(statement, 1, query.match.data(), static_cast<int>(query.match.size()),
                      SQLITE_STATIC);
    int result;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    Check(result == SQLITE_DONE);
    sqlite3_finalize(statement);
    return 0;
}
