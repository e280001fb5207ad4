#include "html/table_handler.h"

#include <algorithm>
#include <optional>
#include <string>

#include "html/tag_attributes.h"

namespace gtrx {
namespace {

// Spans beyond this are mistakes of the page, not columns to align.
constexpr int32_t kMaxColumnSpan = 64;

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
        default:  // row groups and columns
            break;
    }
}

void TableHandler::startTable() {
    Table table;
    table.nested = out_.inCell();
    if (table.nested) {
        out_.separate();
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
    table.cells = 0;
    table.coveredCells = 0;
}

void TableHandler::startCell(bool header, std::string_view text) {
    if (!tables_.back().inRow) {
        startRow();
    }
    closeCell();
    Table& table = tables_.back();
    if (table.cells > 0) {
        part(table, FlatFileCode::TB, 1 + table.coveredCells);
    }
    std::optional<std::string> span = AttributeValue("COLSPAN", text);
    table.coveredCells = span ? std::clamp(ReadDecimal(*span), 1, kMaxColumnSpan) - 1 : 0;
    ++table.cells;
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
