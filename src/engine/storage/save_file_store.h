// The save-file store: whole objects (JSON) saved and loaded by identifier, in the storage
// database's own table. Identifiers are keys only; they never name files.
#pragma once
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

namespace storage_detail {
struct Connection;
}

// Reached through Storage::Saves(). Each Save/Delete is its own transaction and is on disk when
// it returns true: a crash leaves the old object or the new one, never a part.
// Callers of the JSON overloads include <nlohmann/json.hpp> (or engine/storage/json.h).
// How hard a save holds on: Full is on the disk when Save returns (it survives a power loss);
// Relaxed survives the process being killed, and reaches the disk with the next Full save of
// either store, at the latest (no sync of its own: for records such as statistics that change
// several times a level, where one sync each would cost more than the game's own saves).
enum class Durability { Full, Relaxed };

class SaveFileStore {
public:
    bool Save(std::string_view id, const nlohmann::json& content, Durability d = Durability::Full);
    bool Save(std::string_view id, const nlohmann::ordered_json& content, Durability d = Durability::Full);
    bool SaveText(std::string_view id, std::string_view text, Durability d = Durability::Full);

    // Nothing when no object is saved under id (or its text is not JSON, which is logged).
    std::optional<nlohmann::json> Load(std::string_view id) const;
    // Keeps the saved key order of objects.
    std::optional<nlohmann::ordered_json> LoadOrdered(std::string_view id) const;
    std::optional<std::string> LoadText(std::string_view id) const;

    // Saves only what changed in a growing object: each (path, value) sets the value at that JSON
    // pointer path ("/all0312", "/umengKeyLabel/all02/7"; keys escaped as RFC 6901 says), on top
    // of what is saved under id. One transaction; the cost does not grow with the object. The
    // loads above put the object together (entries applied in the order their paths were first
    // saved, so keys keep that order); Save replaces the object with its entries, Delete drops both.
    using Entry = std::pair<std::string, nlohmann::ordered_json>;
    bool SaveEntries(std::string_view id, const std::vector<Entry>& entries, Durability d = Durability::Full);
    // "/" + key with '~' and '/' escaped: the path of a top-level key.
    static std::string PathOf(std::string_view key);

    bool Exists(std::string_view id) const;
    // True when id is gone afterwards (also when it never existed).
    bool Delete(std::string_view id);
    std::vector<std::string> Ids() const;  // sorted

private:
    friend class Storage;
    storage_detail::Connection* conn_ = nullptr;
    std::map<std::string, int64_t, std::less<>> nextSeq_;  // SaveEntries: the next entry number of each object
};

} // namespace engine
