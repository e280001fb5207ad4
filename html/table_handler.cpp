#include "html/table_handler.h"

#include <algorithm>
#include <optional>
#include <string>

#include "html/tag_attributes.h"
#include "html/text_util.h"

namespace gtrx {
namespace {

// Spans beyond these are mistakes of the page, not columns to align; row
// spans are kept for the first columns only, so that a row of many wide
// cells costs no memory.
constexpr int32_t kMaxColumnSpan = 64;
constexpr int32_t kMaxRowSpan = 65534;
constexpr uint32_t kMaxColumnsCovered = 1024;

uint32_t ColumnSpanOf(std::string_view cellTag) {
    std::optional<std::string> span = AttributeValue("COLSPAN", cellTag);
    return span ? std::clamp(ReadDecimal(*span), 1, kMaxColumnSpan) : 1;
}

// The rows a cell spans, its own included: 1 without a number, and for 0 the
// rest of its row group.
uint32_t RowSpanOf(std::string_view cellTag) {
    std::optional<std::string> span = AttributeValue("ROWSPAN", cellTag);
    std::string_view digits = span ? TrimmedAsciiSpace(*span) : std::string_view();
    if (digits.empty() || !IsAsciiDigit(static_cast<unsigned char>(digits.front()))) {
        return 1;
    }
    int32_t rows = ReadDecimal(digits);
    return rows == 0 ? kMaxRowSpan : std::min(rows, kMaxRowSpan);
}

}  // namespace

void TableHandler::handle(ElementKind kind, TagFlag flag, std::string_view text) {
    bool start = flag == TagFlag::Start;
    if (kind == ElementKind::Table) {
        start ? startTable() : endTable();
        return;
    }
    if (tables_.empty()) {
        return;
    }
    switch (kind) {
        case ElementKind::Caption:
            if (!start && out_.line() == DocumentWriter::Line::Content) {
                tables_.back().hasLine = true;
            }
            break;
        case ElementKind::Tr:
            start ? startRow() : closeCell();
            break;
        case ElementKind::Td:
        case ElementKind::Th:
            start ? startCell(kind == ElementKind::Th, text) : closeCell();
            break;
        case ElementKind::Thead:
        case ElementKind::Tbody:
        case ElementKind::Tfoot:
            tables_.back().rowsCovered.clear();  // no span reaches past its row group
            break;
        default:  // columns
            break;
    }
}

void TableHandler::startTable() {
    Table table;
    table.nested = out_.inCell();
    if (table.nested) {
        out_.separate();
    } else if (lists_.inList()) {
        lists_.continueItem();
    } else if (out_.line() != DocumentWriter::Line::Empty) {
        out_.recordBreak("");
    }
    tables_.push_back(table);
}

void TableHandler::endTable() {
    if (tables_.empty()) {
        return;
    }
    closeCell();
    Table table = tables_.back();
    tables_.pop_back();
    if (table.nested) {
        out_.separate();
    } else if (lists_.inList()) {
        // The last row ends, even when its last cell is empty.
        if (table.hasLine) {
            lists_.endBlockOfItem();
        }
    } else if (table.hasLine) {
        out_.recordBreak("");
    }
}

void TableHandler::startRow() {
    closeCell();
    Table& table = tables_.back();
    if (table.hasLine) {
        part(table, FlatFileCode::CR, 1);
    }
    table.hasLine = true;
    table.inRow = true;
    table.column = 0;
    table.nextColumn = 0;
    for (uint32_t& rows : table.rowsCovered) {
        rows -= rows > 0 ? 1 : 0;
    }
}

// A cell takes the first column from the last cell's end on that no cell of
// a row above covers, and the tabs of the columns it passes over.
void TableHandler::startCell(bool header, std::string_view text) {
    if (!tables_.back().inRow) {
        startRow();
    }
    closeCell();
    Table& table = tables_.back();
    uint32_t column = table.nextColumn;
    while (column < table.rowsCovered.size() && table.rowsCovered[column] > 0) {
        ++column;
    }
    if (column > table.column) {
        part(table, FlatFileCode::TB, column - table.column);
    }
    uint32_t columns = ColumnSpanOf(text);
    table.column = column;
    table.nextColumn = column + columns;
    if (uint32_t rows = RowSpanOf(text); rows > 1 && column < kMaxColumnsCovered) {
        uint32_t end = std::min(table.nextColumn, kMaxColumnsCovered);
        table.rowsCovered.resize(std::max<size_t>(table.rowsCovered.size(), end));
        std::fill(table.rowsCovered.begin() + column, table.rowsCovered.begin() + end, rows);
    }
    table.cellOpen = true;
    out_.openCell();
    if (header && !out_.hasStyle(DocumentWriter::Bold)) {
        table.boldCell = true;
        out_.setStyle(DocumentWriter::Bold, true);
        out_.emit(FlatFileCode::BD, ToggleOn);
    }
}

void TableHandler::closeCell() {
    if (tables_.empty() || !tables_.back().cellOpen) {
        return;
    }
    Table& table = tables_.back();
    table.cellOpen = false;
    out_.closeCell();
    if (table.boldCell) {
        table.boldCell = false;
        out_.setStyle(DocumentWriter::Bold, false);
        out_.emit(FlatFileCode::BD, ToggleOff);
    }
}

void TableHandler::part(Table& table, FlatFileCode code, uint32_t count) {
    if (table.nested) {
        out_.separate();
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        out_.emitTableLayout(code);
    }
}

}  // namespace gtrx
