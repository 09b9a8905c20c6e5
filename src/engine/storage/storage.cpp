// Opening the storage database: check, move an unusable file aside, fall back to memory.
//
// Durability: WAL journal with synchronous=FULL. A batch is one transaction, so after a crash or a
// power loss the file holds the previous batch or the new one, never a mix; FULL also syncs the
// WAL on every commit, so a save that returned true survives a power loss too (NORMAL could lose
// the last batch). WAL makes that one sync per save, which keeps a save of the progress keys
// within a few milliseconds.
#include "engine/storage/storage.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/core/log.h"
#include "engine/storage/sqlite_db.h"

namespace engine {

namespace fs = std::filesystem;
using storage_detail::Connection;
using storage_detail::Statement;

const char* OpenStatusName(OpenStatus status) {
    switch (status) {
    case OpenStatus::Closed: return "closed";
    case OpenStatus::Opened: return "opened";
    case OpenStatus::Created: return "created";
    case OpenStatus::Recovered: return "recovered";
    case OpenStatus::InMemory: return "in memory";
    case OpenStatus::ReadOnly: return "read only";
    }
    return "?";
}

namespace {

enum class Attempt { Ok, Unusable, Failed };

struct AttemptResult {
    Attempt attempt = Attempt::Failed;
    std::string reason;
};

// The file's exact layout. A file holding anything else (another table, a view, a trigger, these
// tables with other columns or constraints) is not ours: it is moved aside, never written into.
const char* kKvTable = "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
const char* kSavesTable = "CREATE TABLE saves(id TEXT PRIMARY KEY NOT NULL, content TEXT NOT NULL) WITHOUT ROWID";
// Save files kept entry by entry (SaveFileStore::SaveEntries): one row per changed path.
const char* kEntriesTable = "CREATE TABLE save_entries(id TEXT NOT NULL, path TEXT NOT NULL, seq INTEGER NOT NULL, "
                            "value TEXT NOT NULL, PRIMARY KEY(id, path)) WITHOUT ROWID";
// "BaMz": marks the file as this game's (older files have 0 and are adopted when their layout is exact).
constexpr int kApplicationId = 0x42614d7a;

bool IsDamage(int rc) {
    rc &= 0xff;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

AttemptResult Fail(sqlite3*& db, Attempt a, std::string why) {
    sqlite3_close_v2(db);
    db = nullptr;
    return {a, std::move(why)};
}

AttemptResult FailFromDb(sqlite3*& db) {
    int err = sqlite3_errcode(db);
    return Fail(db, IsDamage(err) ? Attempt::Unusable : Attempt::Failed, sqlite3_errmsg(db));
}

std::string UriPath(const std::string& path) {
    std::string out;
    for (char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '%' || c == '?' || c == '#' || c < 0x20) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Opens a file for reading only. A WAL database in a folder where its shared-memory file cannot
// be made does not open that way; it is read as immutable then (a clean close leaves no WAL).
int OpenReadOnly(const std::string& path, sqlite3*& db) {
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
        const int basic = rc & 0xff;
        if (rc == SQLITE_OK || IsDamage(rc) || (basic != SQLITE_CANTOPEN && basic != SQLITE_READONLY)) return SQLITE_OK;
    }
    sqlite3_close_v2(db);
    db = nullptr;
    const std::string uri = "file:" + UriPath(path) + "?immutable=1";
    return sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
}

// Checks an existing file without writing to it: a read-only connection neither checkpoints nor
// deletes a WAL beside the file, so a broken file and its journal are moved aside as they were.
AttemptResult CheckExisting(const std::string& path) {
    {
        // SQLite would only report "not a database" later; a wrong header needs no SQLite at all.
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return {Attempt::Failed, "cannot read the file"};
        char header[16] = {};
        size_t n = std::fread(header, 1, sizeof header, f);
        std::fclose(f);
        if (n != sizeof header || std::memcmp(header, "SQLite format 3", 16) != 0)
            return {Attempt::Unusable, "not an SQLite database"};
    }
    sqlite3* db = nullptr;
    int rc = OpenReadOnly(path, db);
    if (rc != SQLITE_OK) return Fail(db, Attempt::Failed, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);
    {
        Statement check(db, "PRAGMA quick_check");
        if (!check.Ok() || check.Step() != SQLITE_ROW) return FailFromDb(db);
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check.Get(), 0));
        std::string first = text ? text : "";
        if (first != "ok") return Fail(db, Attempt::Unusable, "integrity check: " + first.substr(0, first.find('\n')));
    }
    {
        Statement id(db, "PRAGMA application_id");
        if (!id.Ok() || id.Step() != SQLITE_ROW) return FailFromDb(db);
        const int app = sqlite3_column_int(id.Get(), 0);
        if (app != 0 && app != kApplicationId)
            return Fail(db, Attempt::Unusable, "the database of another program (application id " + std::to_string(app) + ")");
    }
    // Nothing but our tables, exactly as we make them.
    Statement all(db, "SELECT type, name, sql FROM sqlite_schema");
    if (!all.Ok()) return FailFromDb(db);
    int step;
    while ((step = all.Step()) == SQLITE_ROW) {
        auto col = [&](int i) {
            auto* t = reinterpret_cast<const char*>(sqlite3_column_text(all.Get(), i));
            return std::string(t ? t : "");
        };
        const std::string type = col(0), name = col(1), sql = col(2);
        const bool ours = type == "table" && ((name == "kv" && sql == kKvTable) || (name == "saves" && sql == kSavesTable) ||
                                              (name == "save_entries" && sql == kEntriesTable));
        if (!ours) return Fail(db, Attempt::Unusable, "not this game's layout (" + type + " \"" + name + "\")");
    }
    if (step != SQLITE_DONE) return FailFromDb(db);
    sqlite3_close_v2(db);
    return {Attempt::Ok, {}};  // a table missing (an interrupted creation) is made on open
}

// The statements that make what the checked file lacks, and mark it as ours.
std::string CreateMissing() {
    auto ifMissing = [](const char* create) {
        return "CREATE TABLE IF NOT EXISTS" + std::string(create).substr(std::strlen("CREATE TABLE")) + ";";
    };
    return ifMissing(kKvTable) + ifMissing(kSavesTable) + ifMissing(kEntriesTable) + "PRAGMA application_id=" + std::to_string(kApplicationId) +
           ";PRAGMA user_version=1;";
}

// Opens the (checked or new) database for use: WAL, full sync, the two tables.
AttemptResult OpenForUse(Connection& c, const std::string& path, bool inMemory) {
    c.path = path;
    c.inMemory = inMemory;
    int rc = sqlite3_open_v2(inMemory ? ":memory:" : path.c_str(), &c.db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return Fail(c.db, Attempt::Failed, c.db ? sqlite3_errmsg(c.db) : sqlite3_errstr(rc));
    sqlite3_extended_result_codes(c.db, 1);
#ifdef __EMSCRIPTEN__
    // The browser's file system lives in memory: the page copies it to persistent storage after
    // each committed batch (the hook runs just before the commit lands; the copy is queued).
    if (!inMemory)
        sqlite3_commit_hook(
            c.db, [](void*) {
                EM_ASM(if (Module.ballmazeStoreWritten) Module.ballmazeStoreWritten(););
                return 0;
            },
            nullptr);
#endif
    sqlite3_busy_timeout(c.db, 2000);
    if (!inMemory) {
        Statement wal(c.db, "PRAGMA journal_mode=WAL");
        if (!wal.Ok() || wal.Step() != SQLITE_ROW) return FailFromDb(c.db);
        auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(wal.Get(), 0));
        if (!mode || std::string(mode) != "wal")
            Log::Warning("storage: ", path, " could not use a WAL journal (", mode ? mode : "?",
                         "); saves stay atomic but are slower");
    }
    char* err = nullptr;
    if (sqlite3_exec(c.db, "PRAGMA synchronous=FULL", nullptr, nullptr, &err) != SQLITE_OK ||
        sqlite3_exec(c.db, CreateMissing().c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string why = err ? err : sqlite3_errmsg(c.db);
        sqlite3_free(err);
        int e = sqlite3_errcode(c.db);
        return Fail(c.db, IsDamage(e) ? Attempt::Unusable : Attempt::Failed, why);
    }
    return {Attempt::Ok, {}};
}

// A store opened read-only (or in memory for want of a file) tries this at every save: the real
// file, writable now, takes the connection's place.
bool ReopenWritable(Connection& c) {
    Connection fresh;
    if (OpenForUse(fresh, c.path, false).attempt != Attempt::Ok) return false;
    sqlite3_close_v2(c.db);
    c.db = fresh.db;
    fresh.db = nullptr;
    return true;
}

// Renames path (and its journal files) to a name no file has yet; empty on failure.
std::string MoveAside(const std::string& path, std::error_code& ec) {
    std::string base = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string target = base;
    for (int n = 2; fs::exists(target, ec) || fs::exists(target + "-wal", ec); ++n)
        target = base + "-" + std::to_string(n);
    fs::rename(path, target, ec);
    if (ec) return {};
    // A WAL or journal left beside the old file belongs to it; it must not replay into the new one.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::error_code e2;
        if (fs::exists(path + suffix, e2)) {
            fs::rename(path + suffix, target + suffix, e2);
            if (e2) fs::remove(path + suffix, e2);
        }
    }
    return target;
}

} // namespace

Storage::Storage() = default;
Storage::~Storage() { Close(); }

OpenStatus Storage::Open(const std::string& path) {
    Close();
    path_ = path;
    movedAside_.clear();
    auto toMemory = [&](const std::string& why) {
        Log::Error("storage: cannot use ", path, " (", why,
                   "); keeping progress in memory only for this run");
        OpenInMemory();
        path_ = path;
        memoryReason_ = why;
        return status_ = OpenStatus::InMemory;
    };

    std::error_code ec;
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) {
        fs::create_directories(parent, ec);
        if (ec) return toMemory("cannot create directory " + parent.string() + ": " + ec.message());
    }
    bool existed = fs::exists(path, ec) && fs::is_regular_file(path, ec) && fs::file_size(path, ec) > 0;

    AttemptResult r = existed ? CheckExisting(path) : AttemptResult{Attempt::Ok, {}};
    OpenStatus status = existed ? OpenStatus::Opened : OpenStatus::Created;
    if (r.attempt == Attempt::Unusable) {
        std::string target = MoveAside(path, ec);
        if (target.empty())
            return toMemory("not a usable database (" + r.reason + ") and moving it aside failed: " + ec.message());
        movedAside_ = target;
        Log::Error("storage: ", path, " is not a usable database (", r.reason, "); moved it to ", target,
                   " and starting from defaults");
        status = OpenStatus::Recovered;
    }
    auto conn = std::make_unique<Connection>();
    const bool readable = existed && r.attempt == Attempt::Ok;
    if (r.attempt != Attempt::Failed) r = OpenForUse(*conn, path, false);
    if (r.attempt != Attempt::Ok && readable) {
        // The file reads but cannot be written (a read-only folder, a full disk): play on with
        // what it holds, and try to write it again at every save.
        conn = std::make_unique<Connection>();
        if (OpenReadOnly(path, conn->db) == SQLITE_OK) {
            conn->path = path;
            conn->readOnly = true;
            conn->problem = r.reason;
            conn->reopenWritable = ReopenWritable;
            conn_ = std::move(conn);
            keys_.Attach(conn_.get());
            saves_.conn_ = conn_.get();
            saves_.nextSeq_.clear();
            Log::Error("storage: cannot write ", path, " (", r.reason,
                       "); its progress is loaded, and every save tries to write it again");
            return status_ = OpenStatus::ReadOnly;
        }
        sqlite3_close_v2(conn->db);
        conn->db = nullptr;
    }
    // No file yet, and none can be made now (a full disk, a folder that takes no new files):
    // play on from defaults in memory, and try to make the file at every save, as above.
    const bool nothingThere = !existed && (!fs::exists(fs::symlink_status(path, ec)) ||
                                           (fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 0));
    if (r.attempt == Attempt::Failed && nothingThere) {
        conn = std::make_unique<Connection>();
        if (OpenForUse(*conn, {}, true).attempt == Attempt::Ok) {
            conn->path = path;
            conn->inMemory = false;
            conn->readOnly = true;
            conn->problem = r.reason;
            conn->reopenWritable = ReopenWritable;
            conn_ = std::move(conn);
            keys_.Attach(conn_.get());
            saves_.conn_ = conn_.get();
            Log::Error("storage: cannot create ", path, " (", r.reason,
                       "); playing from defaults, and every save tries to create it again");
            return status_ = OpenStatus::ReadOnly;
        }
    }
    if (r.attempt != Attempt::Ok) return toMemory(r.reason);

    conn_ = std::move(conn);
    keys_.Attach(conn_.get());
    saves_.conn_ = conn_.get();
    saves_.nextSeq_.clear();
    Log::Info("storage: ", path, " ", OpenStatusName(status));
    return status_ = status;
}

std::string Storage::SaveProblem() const {
    if (status_ == OpenStatus::InMemory) return memoryReason_;
    return conn_ ? conn_->problem : std::string();
}

OpenStatus Storage::OpenInMemory() {
    Close();
    path_.clear();
    memoryReason_.clear();
    auto conn = std::make_unique<Connection>();
    if (OpenForUse(*conn, {}, true).attempt != Attempt::Ok) {
        // Only when SQLite cannot even allocate; the stores then read as empty and refuse saves.
        Log::Error("storage: cannot create an in-memory database");
        return status_;
    }
    conn_ = std::move(conn);
    keys_.Attach(conn_.get());
    saves_.conn_ = conn_.get();
    saves_.nextSeq_.clear();
    return status_ = OpenStatus::InMemory;
}

void Storage::Close() {
    if (!conn_) return;
    keys_.Save();
    keys_.Detach();
    saves_.conn_ = nullptr;
    saves_.nextSeq_.clear();
    sqlite3_close_v2(conn_->db);
    conn_.reset();
    status_ = OpenStatus::Closed;
}

} // namespace engine
