// Tables of an HTML document.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "html/document_writer.h"
#include "html/html_token.h"
#include "html/list_handler.h"

namespace gtrx {

// A table becomes lines of its own: its caption first, then each row on a
// line (CR between rows), its cells parted by tabs, header cells in bold. A
// cell that spans columns, or rows below its own, owes the cells it covers
// their tabs, so that the columns after it stay aligned; a row span ends
// with its row group. A table ends the paragraph it stands in; in a list item
// its rows are lines of the item, the first one beside the item's number. A
// table inside a cell is flattened into that cell, its rows and cells parted
// by spaces. The writer and the lists must outlive the handler.
class TableHandler {
  public:
    TableHandler(DocumentWriter& out, ListHandler& lists) : out_(out), lists_(lists) {}

    // A start or end tag of the table group, with its text.
    void handle(ElementKind kind, TagFlag flag, std::string_view text);

  private:
    struct Table {
        bool nested = false;      // inside a cell of another table
        bool hasLine = false;     // a caption or row written
        bool inRow = false;       // a row started
        uint32_t column = 0;      // where the row's last cell begins
        uint32_t nextColumn = 0;  // the column after the last cell's
        bool cellOpen = false;
        bool boldCell = false;  // a header cell that turned bold on
        // Per column, the rows from the current one on that a cell of a row
        // above covers.
        std::vector<uint32_t> rowsCovered;
    };
    void startTable();
    void endTable();
    void startRow();
    void startCell(bool header, std::string_view text);
    void closeCell();
    // What parts rows or cells: a CR or tabs, or a space when nested.
    void part(Table& table, FlatFileCode code, uint32_t count);

    DocumentWriter& out_;
    ListHandler& lists_;
    std::vector<Table> tables_;  // innermost last
};

}  // namespace gtrx
