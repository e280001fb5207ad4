// Thin owners of SQLite's connection, statement and transaction handles, so
// that every path out of a cache operation releases them.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace gtrx {

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
// A connection, closed when it goes (after its statements are finalized).
using SqliteConnection = std::unique_ptr<sqlite3, SqliteCloser>;

// Runs sql, which returns no rows. SQLite's result code.
int ExecuteSql(sqlite3* db, const char* sql);

// The statements of one connection kept prepared between uses, by their
// SQL text: a statement used for every document costs its parsing once.
// Goes (finalizing them) before the connection.
class SqliteStatements {
  public:
    explicit SqliteStatements(sqlite3* db) : db_(db) {}
    ~SqliteStatements();
    SqliteStatements(const SqliteStatements&) = delete;
    SqliteStatements& operator=(const SqliteStatements&) = delete;

  private:
    friend class SqliteStatement;
    struct Kept {
        sqlite3_stmt* statement = nullptr;
        bool inUse = false;
    };

    sqlite3* db_;
    std::map<std::string, Kept, std::less<>> kept_;
};

// One prepared statement of db, finalized when it goes; db must outlive it.
// A failed prepare or bind is kept and returned by step, so a caller checks
// once.
class SqliteStatement {
  public:
    SqliteStatement(sqlite3* db, std::string_view sql);
    // The kept statement of sql (prepared on first use), reset and cleared
    // when it goes; a fresh one while the kept one is in use.
    SqliteStatement(SqliteStatements& statements, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters count from 1. Texts and blobs are copied.
    SqliteStatement& bind(int index, int64_t value);
    SqliteStatement& bindText(int index, std::string_view text);
    SqliteStatement& bindBlob(int index, std::string_view bytes);

    // SQLITE_ROW, SQLITE_DONE or the first error.
    int step();

    // Columns of the current row, counted from 0.
    int64_t integer(int column) const;
    std::string text(int column) const;
    // Valid until the next step.
    std::string_view blob(int column) const;

  private:
    sqlite3_stmt* statement_ = nullptr;
    SqliteStatements::Kept* kept_ = nullptr;  // its owner when it is kept
    int failure_ = SQLITE_OK;
};

// A write transaction of db (BEGIN IMMEDIATE), rolled back when it goes
// uncommitted; db must outlive it.
class SqliteTransaction {
  public:
    explicit SqliteTransaction(sqlite3* db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    // SQLITE_OK when the transaction is open.
    int begun() const { return begun_; }
    // SQLite's result code; after a failure the transaction is rolled back.
    int commit();

  private:
    sqlite3* db_;
    int begun_;
};

}  // namespace gtrx
