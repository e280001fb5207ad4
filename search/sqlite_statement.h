// A prepared SQLite statement, finalized with the object.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace gtrx {

// Prepares its SQL in the constructor and holds the handle until destruction, so a Statement has
// to go before its connection is closed. Bind the parameters first, then either loop on step() and
// read the columns of the current row, or call run() for a statement that yields no rows.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) {
        sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_; }
    void bind(int i, int64_t value) { sqlite3_bind_int64(statement_, i, value); }
    void bind(int i, std::string_view text) {
        sqlite3_bind_text(statement_, i, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    bool step() { return sqlite3_step(statement_) == SQLITE_ROW; }
    // The reset keeps the bound values and lets the statement be bound and run again. A result row
    // counts as false here.
    bool run() {
        int result = sqlite3_step(statement_);
        sqlite3_reset(statement_);
        return result == SQLITE_DONE;
    }
    int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
    std::string text(int column) const {
        const unsigned char* value = sqlite3_column_text(statement_, column);
        return value ? reinterpret_cast<const char*>(value) : "";
    }

  private:
    sqlite3_stmt* statement_ = nullptr;
};

}  // namespace gtrx
