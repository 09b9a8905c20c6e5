// Save files: one row per identifier in the "saves" table, JSON text as content.
#include "engine/storage/save_file_store.h"

#include "engine/core/log.h"
#include "engine/storage/json.h"
#include "engine/storage/sqlite_db.h"

namespace engine {

using storage_detail::Statement;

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
    // One statement is one transaction: the old row or the new one survives a crash. In WAL
    // mode, synchronous=NORMAL writes the commit to the log without syncing it.
    const bool relaxed = d == Durability::Relaxed && !conn_->inMemory;
    if (relaxed) sqlite3_exec(conn_->db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    Statement st(conn_->db, "INSERT INTO saves(id, content) VALUES(?1, ?2) "
                            "ON CONFLICT(id) DO UPDATE SET content = excluded.content");
    st.BindText(1, id);
    st.BindText(2, text);
    const int rc = st.Step();
    if (relaxed) sqlite3_exec(conn_->db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_DONE) {
        conn_->LogFailure("saving a save file", rc);
        return false;
    }
    conn_->problem.clear();
    return true;
}

std::optional<std::string> SaveFileStore::LoadText(std::string_view id) const {
    if (!conn_) return std::nullopt;
    Statement st(conn_->db, "SELECT content FROM saves WHERE id = ?1");
    st.BindText(1, id);
    int rc = st.Step();
    if (rc == SQLITE_ROW) {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st.Get(), 0));
        return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st.Get(), 0)));
    }
    if (rc != SQLITE_DONE) conn_->LogFailure("loading a save file");
    return std::nullopt;
}

std::optional<nlohmann::json> SaveFileStore::Load(std::string_view id) const {
    auto text = LoadText(id);
    if (!text) return std::nullopt;
    auto j = nlohmann::json::parse(*text, nullptr, false);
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
    Statement st(conn_->db, "SELECT 1 FROM saves WHERE id = ?1");
    st.BindText(1, id);
    return st.Step() == SQLITE_ROW;
}

bool SaveFileStore::Delete(std::string_view id) {
    if (!conn_) return false;
    Statement st(conn_->db, "DELETE FROM saves WHERE id = ?1");
    st.BindText(1, id);
    if (st.Step() != SQLITE_DONE) {
        conn_->LogFailure("deleting a save file");
        return false;
    }
    return true;
}

std::vector<std::string> SaveFileStore::Ids() const {
    std::vector<std::string> out;
    if (!conn_) return out;
    Statement st(conn_->db, "SELECT id FROM saves ORDER BY id");
    while (st.Step() == SQLITE_ROW) {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st.Get(), 0));
        out.emplace_back(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st.Get(), 0)));
    }
    return out;
}

} // namespace engine
