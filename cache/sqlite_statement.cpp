/*
 * Wraps SQLite statements and transactions in objects that release their handles when they leave
 * scope. A statement carries its first failure from prepare through the chained binds to step, and
 * the column getters then read the row step stopped on. A statement made from the shared map
 * borrows a kept handle and marks it busy until its destructor hands it back, so it must go before
 * the map does.
 */
#include "cache/sqlite_statement.h"

namespace gtrx {

int ExecuteSql(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

SqliteStatements::~SqliteStatements() {
    for (auto& [sql, kept] : kept_) {
        sqlite3_finalize(kept.statement);
    }
}

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) {
    failure_ =
        sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr);
}

SqliteStatement::SqliteStatement(SqliteStatements& statements, std::string_view sql) {
    auto found = statements.kept_.find(sql);
    if (found == statements.kept_.end()) {
        sqlite3_stmt* prepared = nullptr;
        failure_ = sqlite3_prepare_v3(statements.db_, sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &prepared, nullptr);
        if (failure_ != SQLITE_OK) {
            // Nothing enters the map on failure, so the next use of this text tries the prepare
            // again. Finalizing a null handle does nothing.
            sqlite3_finalize(prepared);
            return;
        }
        found = statements.kept_.emplace(std::string(sql), SqliteStatements::Kept{prepared}).first;
    }
    // Two live users of the same text cannot share one handle, since the inner one's reset would
    // end the outer one's rows. The second gets its own statement, and kept_ stays null so that
    // the destructor finalizes it.
    if (found->second.inUse) {
        failure_ = sqlite3_prepare_v2(statements.db_, sql.data(), static_cast<int>(sql.size()),
                                      &statement_, nullptr);
        return;
    }
    // Pointing into the map is sound while it grows: std::map does not move its elements on
    // insertion.
    kept_ = &found->second;
    kept_->inUse = true;
    statement_ = kept_->statement;
}

SqliteStatement::~SqliteStatement() {
    if (!kept_) {
        sqlite3_finalize(statement_);
        return;
    }
    // Without the reset a half-read query would keep its read transaction open, and binds on the
    // next use would be refused. Its result is ignored because it repeats the error step already
    // returned.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    kept_->inUse = false;
}

SqliteStatement& SqliteStatement::bind(int index, int64_t value) {
    if (failure_ == SQLITE_OK) {
        failure_ = sqlite3_bind_int64(statement_, index, value);
    }
    return *this;
}

SqliteStatement& SqliteStatement::bindText(int index, std::string_view text) {
    if (failure_ == SQLITE_OK) {
        failure_ = sqlite3_bind_text64(statement_, index, text.data(), text.size(),
                                       SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    return *this;
}

SqliteStatement& SqliteStatement::bindBlob(int index, std::string_view bytes) {
    if (failure_ == SQLITE_OK) {
        // A null pointer would bind NULL rather than an empty blob.
        static const char kEmpty = 0;
        failure_ = sqlite3_bind_blob64(statement_, index, bytes.empty() ? &kEmpty : bytes.data(),
                                       bytes.size(), SQLITE_TRANSIENT);
    }
    return *this;
}

int SqliteStatement::step() {
    if (failure_ != SQLITE_OK) {
        return failure_;
    }
    // A row or the end is not stored as a failure, so a loop can go on stepping. An error is, and
    // later calls return it without touching the statement.
    int result = sqlite3_step(statement_);
    if (result != SQLITE_ROW && result != SQLITE_DONE) {
        failure_ = result;
    }
    return result;
}

int64_t SqliteStatement::integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

std::string SqliteStatement::text(int column) const {
    return std::string(blob(column));
}

std::string_view SqliteStatement::blob(int column) const {
    // The pointer is fetched before the size, because fetching it may convert the value and change
    // its length. NULL and an empty blob both come back as an empty view.
    const void* bytes = sqlite3_column_blob(statement_, column);
    size_t size = static_cast<size_t>(sqlite3_column_bytes(statement_, column));
    return bytes ? std::string_view(static_cast<const char*>(bytes), size) : std::string_view();
}

SqliteTransaction::SqliteTransaction(sqlite3* db)
    : db_(db), begun_(ExecuteSql(db, "BEGIN IMMEDIATE")) {}

SqliteTransaction::~SqliteTransaction() {
    // Autocommit is off while a transaction is open. It is on again after a commit, or when SQLite
    // has rolled back by itself after an error, and a ROLLBACK would then fail.
    if (begun_ == SQLITE_OK && !sqlite3_get_autocommit(db_)) {
        ExecuteSql(db_, "ROLLBACK");
    }
}

int SqliteTransaction::commit() {
    int result = ExecuteSql(db_, "COMMIT");
    // A commit refused as busy leaves the transaction open, so it is ended here and the commit's
    // own error is returned.
    if (result != SQLITE_OK && !sqlite3_get_autocommit(db_)) {
        ExecuteSql(db_, "ROLLBACK");
    }
    return result;
}

}  // namespace gtrx
