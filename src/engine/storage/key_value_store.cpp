// Key-value store: an in-memory copy of the "kv" table plus the batch of changes not yet saved.
#include "engine/storage/key_value_store.h"

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <variant>

#include "engine/core/log.h"
#include "engine/storage/sqlite_db.h"

namespace engine {

using storage_detail::Statement;

namespace {
using Value = std::variant<int64_t, double, std::string>;

// Reads the column as a blob and takes its length from sqlite3_column_bytes, so text with zero
// bytes inside comes back whole. An empty value may give a null pointer, which becomes "" with
// length 0.
std::string ColumnString(sqlite3_stmt* st, int col) {
    auto* p = static_cast<const char*>(sqlite3_column_blob(st, col));
    return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st, col)));
}

// The variant's alternative picks the SQLite storage class, and Attach picks the alternative from
// that class again. The value column has no declared type, so a double 1.0 stays a float in the
// file and does not come back as an integer.
void BindValue(Statement& st, int index, const Value& v) {
    if (auto* i = std::get_if<int64_t>(&v)) sqlite3_bind_int64(st.Get(), index, *i);
    else if (auto* d = std::get_if<double>(&v)) sqlite3_bind_double(st.Get(), index, *d);
    else st.BindText(index, std::get<std::string>(v));
}
} // namespace

// Each change goes to both maps: the getters read only `values`, and Save writes only `pending`
// and `clearAll`.
struct KeyValueStore::Impl {
    storage_detail::Connection* conn = nullptr;
    std::map<std::string, Value, std::less<>> values;  // saved values with the pending batch applied
    std::map<std::string, std::optional<Value>, std::less<>> pending;  // nullopt: delete
    // The table is to be emptied before `pending` is applied.
    bool clearAll = false;

    const Value* Find(std::string_view key) const {
        auto it = values.find(key);
        return it == values.end() ? nullptr : &it->second;
    }
    // The last change to a key replaces its earlier one, so setting 1, then 2, leaves one pending
    // row with 2. The first map takes a copy because the second call moves `v` away.
    void Set(std::string_view key, Value v) {
        values.insert_or_assign(std::string(key), v);
        pending.insert_or_assign(std::string(key), std::move(v));
    }
};

KeyValueStore::KeyValueStore() : impl_(std::make_unique<Impl>()) {}
KeyValueStore::~KeyValueStore() = default;

// Drops everything held before, unsaved changes included. The connection is borrowed and must stay
// alive until Detach.
void KeyValueStore::Attach(storage_detail::Connection* conn) {
    *impl_ = Impl{};
    impl_->conn = conn;
    Statement st(conn->db, "SELECT key, value FROM kv");
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        std::string key = ColumnString(st.Get(), 0);
        switch (sqlite3_column_type(st.Get(), 1)) {
        case SQLITE_INTEGER: impl_->values.emplace(std::move(key), sqlite3_column_int64(st.Get(), 1)); break;
        case SQLITE_FLOAT: impl_->values.emplace(std::move(key), sqlite3_column_double(st.Get(), 1)); break;
        // SQLite stores a NaN as NULL; nothing else writes NULL here.
        case SQLITE_NULL: impl_->values.emplace(std::move(key), std::numeric_limits<double>::quiet_NaN()); break;
        default: impl_->values.emplace(std::move(key), ColumnString(st.Get(), 1)); break;
        }
    }
    // A statement that could not be prepared also ends here, since Step then returns
    // SQLITE_MISUSE. Rows read before an error stay loaded.
    if (rc != SQLITE_DONE) conn->LogFailure("loading keys");
}

// Unsaved changes are lost here, so Storage::Close calls Save first.
void KeyValueStore::Detach() { *impl_ = Impl{}; }

bool KeyValueStore::HasKey(std::string_view key) const { return impl_->Find(key) != nullptr; }

std::vector<std::string> KeyValueStore::KeyNames() const {
    std::vector<std::string> names;
    for (const auto& [key, value] : impl_->values) names.push_back(key);
    return names;
}

KeyValueStore::Type KeyValueStore::TypeOf(std::string_view key) const {
    const Value* v = impl_->Find(key);
    if (v && std::holds_alternative<double>(*v)) return Type::Double;
    if (v && std::holds_alternative<std::string>(*v)) return Type::String;
    return Type::Int;
}

int64_t KeyValueStore::GetInt(std::string_view key, int64_t defaultValue) const {
    auto* v = impl_->Find(key);
    auto* i = v ? std::get_if<int64_t>(v) : nullptr;
    return i ? *i : defaultValue;
}

double KeyValueStore::GetDouble(std::string_view key, double defaultValue) const {
    auto* v = impl_->Find(key);
    auto* d = v ? std::get_if<double>(v) : nullptr;
    return d ? *d : defaultValue;
}

// Floats are stored as doubles, so a number passed to SetFloat narrows back to the same float.
float KeyValueStore::GetFloat(std::string_view key, float defaultValue) const {
    auto* v = impl_->Find(key);
    auto* d = v ? std::get_if<double>(v) : nullptr;
    return d ? static_cast<float>(*d) : defaultValue;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view defaultValue) const {
    auto* v = impl_->Find(key);
    auto* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : std::string(defaultValue);
}

void KeyValueStore::SetInt(std::string_view key, int64_t value) { impl_->Set(key, value); }
void KeyValueStore::SetDouble(std::string_view key, double value) { impl_->Set(key, value); }
void KeyValueStore::SetString(std::string_view key, std::string_view value) { impl_->Set(key, std::string(value)); }

void KeyValueStore::DeleteKey(std::string_view key) {
    auto it = impl_->values.find(key);
    // A key absent from `values` is absent from the file too, or already has its deletion pending.
    if (it == impl_->values.end()) return;
    impl_->values.erase(it);
    impl_->pending.insert_or_assign(std::string(key), std::nullopt);
}

void KeyValueStore::DeleteAll() {
    impl_->values.clear();
    // Earlier changes no longer matter once the table is emptied; keys set after this call collect
    // in `pending` anew.
    impl_->pending.clear();
    impl_->clearAll = true;
}

bool KeyValueStore::HasPendingChanges() const { return impl_->clearAll || !impl_->pending.empty(); }

bool KeyValueStore::Save() {
    // Comes before the connection checks, so an empty batch succeeds even when storage is closed.
    if (!HasPendingChanges()) return true;
    auto* conn = impl_->conn;
    if (!conn) {
        Log::Warning("storage: keys not saved: storage is not open");
        return false;
    }
    // May replace conn->db with a newly opened handle, so the statements are prepared only after
    // it.
    if (!conn->ReadyToWrite()) {
        Log::Repeated(LogLevel::Warning, conn->path + "keys",
                      "storage: keys not saved (" + conn->problem + "); they are kept for the next save");
        return false;
    }
    bool ok = conn->Transaction("saving keys", [&] {
        // Clearing comes first: after DeleteAll and then SetInt("b", 2), the file holds only b.
        if (impl_->clearAll && !conn->Exec("DELETE FROM kv", "clearing keys")) return false;
        Statement upsert(conn->db, "INSERT INTO kv(key, value) VALUES(?1, ?2) "
                                   "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
        Statement erase(conn->db, "DELETE FROM kv WHERE key = ?1");
        if (!upsert.Ok() || !erase.Ok()) return false;
        for (const auto& [key, value] : impl_->pending) {
            Statement& st = value ? upsert : erase;
            st.BindText(1, key);
            if (value) BindValue(st, 2, *value);
            int rc = st.Step();
            // Makes the shared statement ready for the next key; `rc` already holds the result.
            st.Reset();
            if (rc != SQLITE_DONE) {
                conn->problem = sqlite3_errstr(rc);  // the reset above cleared the connection's message
                return false;
            }
        }
        return true;
    });
    // Forgotten only after the commit. A failed batch stays whole and can be run again, as upserts
    // and deletes give the same result when repeated.
    if (ok) {
        impl_->pending.clear();
        impl_->clearAll = false;
    }
    return ok;
}

} // namespace engine
