// The key-value store: integers, floats and strings under plain-text keys, buffered in memory
// and written to the storage database in one transaction per Save().
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

namespace storage_detail {
struct Connection;
}

// Reached through Storage::Keys(). Changes are buffered: every Set/Delete is seen at once by the
// getters, but reaches the file only when Save() runs, all changed keys in one transaction.
// After a crash or power loss the file holds the previous batch or the new one, never a mix.
// Storage::Close() (and the Storage destructor) save whatever is still pending.
//
// A key holds one value of one type. A getter of another type than the stored one returns its
// default, as a missing key does. Floats are kept in double precision.
class KeyValueStore {
public:
    KeyValueStore();
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    bool HasKey(std::string_view key) const;
    int64_t GetInt(std::string_view key, int64_t defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    double GetDouble(std::string_view key, double defaultValue = 0.0) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    void SetInt(std::string_view key, int64_t value);
    void SetFloat(std::string_view key, float value) { SetDouble(key, value); }
    void SetDouble(std::string_view key, double value);
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    // Every key in key order, pending changes applied, for a caller that copies the store
    // (a replay starts from the progress its recording started from).
    std::vector<std::string> KeyNames() const;
    enum class Type { Int, Double, String };
    // The type of the value under `key`; Int for a missing key (check HasKey first).
    Type TypeOf(std::string_view key) const;
    void DeleteAll();

    // Writes the buffered changes in one transaction. True when nothing was pending or the batch
    // is on disk; on failure the batch stays pending (a later Save retries it) and is logged.
    bool Save();
    // Changes made since the last successful Save().
    bool HasPendingChanges() const;

private:
    friend class Storage;
    void Attach(storage_detail::Connection* conn);  // loads every key
    void Detach();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
