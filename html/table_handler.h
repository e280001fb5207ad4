// Tables of an HTML document.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "html/document_writer.h"
#include "html/html_token.h"

namespace gtrx {

// A table becomes lines of its own: its caption first, then each row on a
// line (CR between rows), its cells parted by tabs, header cells in bold. A
// cell that spans columns owes the cells it covers their tabs, so that the
// columns after it stay aligned. A table ends the paragraph it stands in;
// a table inside a cell is flattened into that cell, its rows and cells
// parted by spaces. The writer must outlive the handler.
class TableHandler {
  public:
    explicit TableHandler(DocumentWriter& out) : out_(out) {}

    // A start or end tag of the table group, with its text.
    void handle(ElementKind kind, TagFlag flag, std::string_view text);

  private:
    struct Table {
        bool nested = false;        // inside a cell of another table
        bool hasLine = false;       // a caption or row written
        bool inRow = false;         // a row started
        uint32_t cells = 0;         // cells of the row so far
        uint32_t coveredCells = 0;  // columns the last cell spans beyond its own
        bool cellOpen = false;
        bool boldCell = false;  // a header cell that turned bold on
    };
    void startTable();
    void endTable();
    void startRow();
    void startCell(bool header, std::string_view text);
    void closeCell();
    // What parts rows or cells: a CR or a tab, or a space when nested.
    void part(Table& table, FlatFileCode code, uint32_t count);

    DocumentWriter& out_;
    std::vector<Table> tables_;  // innermost last
};

}  // namespace gtrx
