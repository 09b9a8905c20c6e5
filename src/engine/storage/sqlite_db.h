// Internal to the storage folder: the SQLite connection shared by the key-value store and the
// save-file store, with small statement helpers. Nothing outside src/engine/storage includes it.
#pragma once
#include <sqlite3.h>

#include <functional>
#include <string>
#include <string_view>

namespace engine::storage_detail {

// One prepared statement; finalized on destruction. Parameters are always bound, never spliced.
class Statement {
public:
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return stmt_ != nullptr; }
    sqlite3_stmt* Get() const { return stmt_; }
    void BindText(int index, std::string_view text);
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step();
    void Reset();

private:
    sqlite3_stmt* stmt_ = nullptr;
};

struct Connection {
    sqlite3* db = nullptr;
    bool inMemory = false;
    std::string path;
    // Opened for reading only: the file could not be written when the game started. Every write
    // first tries again to open it for writing (a folder made writable, a disk with room again).
    bool readOnly = false;
    std::function<bool(Connection&)> reopenWritable;
    // Why saves do not reach the file at the moment; empty while they do.
    mutable std::string problem;

    // True when the connection can take a write now (after a reopen when it was read-only).
    bool ReadyToWrite();

    // Runs SQL without results; logs and returns false on failure.
    bool Exec(const char* sql, const char* what);
    // Runs fn inside BEGIN IMMEDIATE ... COMMIT; rolls back when fn returns false or commit fails.
    // A failure is logged here, once, with its reason (the rollback would clear the statement's).
    template <typename F> bool Transaction(const char* what, F&& fn) {
        if (!Exec("BEGIN IMMEDIATE", what)) return false;
        const bool done = fn();
        if (!done) LogFailure(what);
        if (!done || !Exec("COMMIT", what)) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        problem.clear();
        return true;
    }
    // Logs a failed statement (`rc`: its result, for when the connection's message was reset);
    // a failure that repeats is logged once and then counted.
    void LogFailure(const char* what, int rc = SQLITE_OK) const;
};

} // namespace engine::storage_detail
