// Save files: one row per identifier in the "saves" table, JSON text as content, plus the
// entries saved on top of it one by one in "save_entries".
#include "engine/storage/save_file_store.h"

#include "engine/core/log.h"
#include "engine/storage/json.h"
#include "engine/storage/sqlite_db.h"

namespace engine {

using storage_detail::Statement;

namespace {

// Sets the value at a JSON pointer path, making the objects on the way (keys that look like
// numbers are keys here, never array places). False when the path runs through a non-object.
bool Place(Json& root, const std::string& path, Json value) {
    if (path.empty() || path[0] != '/') return false;
    Json* at = &root;
    size_t from = 1;
    while (true) {
        const size_t end = path.find('/', from);
        const size_t stop = end == std::string::npos ? path.size() : end;
        std::string key;
        for (size_t i = from; i < stop; ++i) {
            if (path[i] == '~' && i + 1 < stop && (path[i + 1] == '0' || path[i + 1] == '1')) {
                key += path[i + 1] == '0' ? '~' : '/';
                ++i;
            } else {
                key += path[i];
            }
        }
        if (at->is_null()) *at = Json::object();
        if (!at->is_object()) return false;
        at = &(*at)[key];
        if (end == std::string::npos) break;
        from = end + 1;
    }
    *at = std::move(value);
    return true;
}

std::string Column(const Statement& st, int i) {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st.Get(), i));
    return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st.Get(), i)));
}

} // namespace

// Stores whole JSON documents as text, one row per id, with no buffering: each save runs its
// statement before returning. Both Save overloads serialise and hand over to SaveText. Load and
// LoadOrdered fetch through LoadText and then parse, and differ in whether the keys keep their
// written order. Database access is guarded by a check of conn_, so without a connection calls
// report failure or nothing found.
bool SaveFileStore::Save(std::string_view id, const nlohmann::json& content, Durability d) {
    return SaveText(id, ToJsonText(content), d);
}

bool SaveFileStore::Save(std::string_view id, const nlohmann::ordered_json& content, Durability d) {
    return SaveText(id, ToJsonText(content), d);
}

bool SaveFileStore::SaveText(std::string_view id, std::string_view text, Durability d) {
    if (!conn_) {
        Log::Warning("storage: save file \"", id, "\" not saved: storage is not open");
        return false;
    }
    if (!conn_->ReadyToWrite()) {
        Log::Repeated(LogLevel::Warning, conn_->path + "save files", "storage: save files not saved (" + conn_->problem + ")");
        return false;
    }
    // In WAL mode, synchronous=NORMAL writes the commit to the log without syncing it.
    const bool relaxed = d == Durability::Relaxed && !conn_->inMemory;
    if (relaxed) sqlite3_exec(conn_->db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    // The row and the end of its entries in one transaction: a crash leaves the old object or
    // the new one, never a part.
    nextSeq_.erase(std::string(id));
    const bool ok = conn_->Transaction("saving a save file", [&] {
        Statement st(conn_->db, "INSERT INTO saves(id, content) VALUES(?1, ?2) "
                                "ON CONFLICT(id) DO UPDATE SET content = excluded.content");
        st.BindText(1, id);
        st.BindText(2, text);
        if (st.Step() != SQLITE_DONE) return false;
        Statement drop(conn_->db, "DELETE FROM save_entries WHERE id = ?1");
        drop.BindText(1, id);
        return drop.Step() == SQLITE_DONE;
    });
    if (relaxed) sqlite3_exec(conn_->db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    return ok;
}

std::string SaveFileStore::PathOf(std::string_view key) {
    std::string p = "/";
    for (char c : key) {
        if (c == '~') p += "~0";
        else if (c == '/') p += "~1";
        else p += c;
    }
    return p;
}

bool SaveFileStore::SaveEntries(std::string_view id, const std::vector<Entry>& entries, Durability d) {
    if (!conn_) {
        Log::Warning("storage: save file \"", id, "\" not saved: storage is not open");
        return false;
    }
    if (!conn_->ReadyToWrite()) {
        Log::Repeated(LogLevel::Warning, conn_->path + "save files", "storage: save files not saved (" + conn_->problem + ")");
        return false;
    }
    if (entries.empty()) return true;
    const bool relaxed = d == Durability::Relaxed && !conn_->inMemory;
    if (relaxed) sqlite3_exec(conn_->db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    int64_t seq = 0;
    const bool ok = conn_->Transaction("saving save file entries", [&] {
        // A new path goes after every path of the object (its order when loaded); a path saved
        // before keeps its place. The next number is read once per object and then kept.
        if (auto known = nextSeq_.find(id); known != nextSeq_.end()) {
            seq = known->second;
        } else {
            Statement next(conn_->db, "SELECT coalesce(max(seq), 0) + 1 FROM save_entries WHERE id = ?1");
            next.BindText(1, id);
            if (next.Step() != SQLITE_ROW) return false;
            seq = sqlite3_column_int64(next.Get(), 0);
        }
        Statement st(conn_->db, "INSERT INTO save_entries(id, path, seq, value) VALUES(?1, ?2, ?3, ?4) "
                                "ON CONFLICT(id, path) DO UPDATE SET value = excluded.value");
        for (const Entry& e : entries) {
            st.Reset();
            st.BindText(1, id);
            st.BindText(2, e.first);
            sqlite3_bind_int64(st.Get(), 3, seq++);
            const std::string value = ToJsonText(e.second);
            st.BindText(4, value);
            if (st.Step() != SQLITE_DONE) return false;
        }
        return true;
    });
    if (relaxed) sqlite3_exec(conn_->db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    // Numbers of a rolled-back batch are skipped, never reused: only their order matters.
    if (seq > 0) nextSeq_[std::string(id)] = seq;
    return ok;
}

std::optional<std::string> SaveFileStore::LoadText(std::string_view id) const {
    if (!conn_) return std::nullopt;
    std::optional<std::string> whole;
    {
        Statement st(conn_->db, "SELECT content FROM saves WHERE id = ?1");
        st.BindText(1, id);
        const int rc = st.Step();
        if (rc == SQLITE_ROW) {
            whole = Column(st, 0);
        } else if (rc != SQLITE_DONE) {
            conn_->LogFailure("loading a save file");
            return std::nullopt;
        }
    }
    Statement st(conn_->db, "SELECT path, value FROM save_entries WHERE id = ?1 ORDER BY seq");
    st.BindText(1, id);
    int rc = st.Step();
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE) conn_->LogFailure("loading save file entries");
        return whole;  // saved whole only: its text exactly as saved
    }
    // The entries on top of the saved object (an empty one when there is none).
    std::optional<Json> j = whole ? ParseJson(*whole) : std::optional<Json>(Json::object());
    if (!j) return whole;  // not JSON: the loads below say so
    for (; rc == SQLITE_ROW; rc = st.Step()) {
        const std::string path = Column(st, 0);
        std::optional<Json> value = ParseJson(Column(st, 1));
        if (!value || !Place(*j, path, std::move(*value)))
            Log::Error("storage: save file \"", id, "\" entry ", path, " is not JSON or does not fit the object; skipped");
    }
    if (rc != SQLITE_DONE) conn_->LogFailure("loading save file entries");
    return ToJsonText(*j);
}

std::optional<nlohmann::json> SaveFileStore::Load(std::string_view id) const {
    auto text = LoadText(id);
    if (!text) return std::nullopt;
    auto j = nlohmann::json::parse(*text, nullptr, false);
    // Separates broken text from a stored JSON null, which is valid and comes back as a filled
    // optional holding null.
    if (j.is_discarded()) {
        Log::Error("storage: save file \"", id, "\" is not JSON; ignoring it");
        return std::nullopt;
    }
    return j;
}

std::optional<nlohmann::ordered_json> SaveFileStore::LoadOrdered(std::string_view id) const {
    auto text = LoadText(id);
    if (!text) return std::nullopt;
    auto j = ParseJson(*text);
    if (!j) Log::Error("storage: save file \"", id, "\" is not JSON; ignoring it");
    return j;
}

bool SaveFileStore::Exists(std::string_view id) const {
    if (!conn_) return false;
    Statement st(conn_->db, "SELECT 1 FROM saves WHERE id = ?1 UNION ALL SELECT 1 FROM save_entries WHERE id = ?1 LIMIT 1");
    st.BindText(1, id);
    return st.Step() == SQLITE_ROW;
}

bool SaveFileStore::Delete(std::string_view id) {
    if (!conn_) return false;
    nextSeq_.erase(std::string(id));
    const bool ok = conn_->Transaction("deleting a save file", [&] {
        for (const char* sql : {"DELETE FROM saves WHERE id = ?1", "DELETE FROM save_entries WHERE id = ?1"}) {
            Statement st(conn_->db, sql);
            st.BindText(1, id);
            if (st.Step() != SQLITE_DONE) return false;
        }
        return true;
    });
    return ok;
}

std::vector<std::string> SaveFileStore::Ids() const {
    std::vector<std::string> out;
    if (!conn_) return out;
    Statement st(conn_->db, "SELECT id FROM saves UNION SELECT id FROM save_entries ORDER BY id");
    while (st.Step() == SQLITE_ROW) out.push_back(Column(st, 0));
    return out;
}

} // namespace engine
