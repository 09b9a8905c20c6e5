// SQLite statement helpers shared by the storage folder's stores.
#include "engine/storage/sqlite_db.h"

#include "engine/core/log.h"

namespace engine::storage_detail {

// Wraps preparing, binding, stepping and finalizing so that a failed prepare leaves a null
// statement, which Ok reports and Step answers with SQLITE_MISUSE. Connection's methods log
// failures and keep the latest reason in problem, which a successful reopen clears.
Statement::Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
        Log::Error("storage: cannot prepare \"", sql, "\": ", sqlite3_errmsg(db));
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::BindText(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end before Step; the explicit
    // length is needed because a view need not be null-terminated.
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

int Statement::Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE; }

void Statement::Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

bool Connection::Exec(const char* sql, const char* what) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) == SQLITE_OK) return true;
    problem = err ? err : sqlite3_errmsg(db);
    // A failing disk fails every save alike: once in full, then counted.
    Log::Repeated(LogLevel::Error, path + what, "storage: " + std::string(what) + " failed (" + sql + "): " + problem);
    sqlite3_free(err);
    return false;
}

bool Connection::ReadyToWrite() {
    if (!readOnly) return true;
    // A failed reopen leaves readOnly set, so the next write tries again.
    if (!reopenWritable || !reopenWritable(*this)) return false;
    readOnly = false;
    problem.clear();
    Log::Info("storage: ", path, " can be written again; saving");
    return true;
}

void Connection::LogFailure(const char* what, int rc) const {
    // The statement's own code when a later call on the connection has cleared its message.
    // A transaction's rollback clears it too; the transaction kept the reason in `problem`.
    if (sqlite3_errcode(db) != SQLITE_OK) problem = sqlite3_errmsg(db);
    else if (rc != SQLITE_OK) problem = sqlite3_errstr(rc);
    else if (problem.empty()) problem = sqlite3_errmsg(db);
    Log::Repeated(LogLevel::Error, path + what,
                  "storage: " + std::string(what) + " failed in " + (inMemory ? std::string(":memory:") : path) + ": " +
                      problem);
}

} // namespace engine::storage_detail
