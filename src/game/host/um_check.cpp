// The local event log and its diagnostic print.
#include "game/host/um_check.h"

#include <climits>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/storage/json.h"
#include "engine/storage/storage.h"
#include "game/base/game_storage.h"
#include "game/context/game_context.h"

using engine::Json;
using engine::Log;

namespace {

// Counts stop at the top of their 32-bit range instead of wrapping.
void Bump(int32_t& count) {
    // The test comes before the increment because overflowing a signed integer is undefined
    // behaviour in C++.
    if (count < INT32_MAX) ++count;
}

Json CountsToJson(const InsertionMap<int32_t>& counts) {
    // Starting from an empty object makes a map without entries come out as {} and not as null,
    // and FromText ignores a section that is not an object.
    Json j = Json::object();
    for (const auto& [k, v] : counts.Entries()) j[k] = v;
    return j;
}

// Takes the half-open range [from, to), so ToText can pass the full list and the print methods can
// pass two halves that share a boundary without repeating an entry. The caller must keep to within
// entries.size(), as nothing checks it here.
Json LabelsToJson(const std::vector<InsertionMap<InsertionMap<int32_t>>::Entry>& entries, size_t from, size_t to) {
    Json j = Json::object();
    for (size_t i = from; i < to; ++i) j[entries[i].first] = CountsToJson(entries[i].second);
    return j;
}

// Reads {name: int} into counts; anything else in it is skipped with a log line.
void ReadCounts(const Json& j, const std::string& where, InsertionMap<int32_t>& counts) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!it.value().is_number_integer()) {
            Log::Warning("UMCheck: ", where, "/", it.key(), " is not a count; skipped");
            continue;
        }
        // The value is read as 64 bits and clamped before it is narrowed, so -5 becomes 0 and
        // 3000000000 becomes 2147483647 where a direct cast would give an unrelated number.
        int64_t v = it.value().get<int64_t>();
        counts[it.key()] = static_cast<int32_t>(v < 0 ? 0 : (v > INT32_MAX ? INT32_MAX : v));
    }
}

// Whether this run's store is saved whole under kSaveId: from then on an event writes only its
// own count (the store grows with every level played; rewriting it each time cost more and more).
struct UmengSaveWritten {
    bool whole = false;
};

std::string Path(const std::string& a) { return engine::SaveFileStore::PathOf(a); }

// Where a log lives: its world's context and save files.
struct LogPlace {
    engine::WorldContext& context;
    engine::SaveFileStore& saves;
};
// Both members must come from the same world, because the flag kept in the context describes the
// file reached through the saves.
LogPlace Running() { return {AmbientGameContext(), GameStorage::Saves()}; }
LogPlace Of(engine::World& world) { return {world.Context(), GameStorage::Saves(world)}; }

// Writes every count in the store, including ones an earlier failed write left out. The flag takes
// the result of the write: success lets later events write one entry each, and failure makes the
// next event try the whole store again.
void SaveWhole(LogPlace at) {
    const std::string text = UMCheck::ToText(at.context.Get<UMCheck::UmengSave>());
    const bool ok = at.saves.SaveText(UMCheck::kSaveId, text, engine::Durability::Relaxed);
    if (!ok) Log::Warning("UMCheck: ", UMCheck::kSaveId, " not saved");
    at.context.Get<UmengSaveWritten>().whole = ok;
}

// The new count must already be in the store when this is called, because the whole-store branch
// ignores path and count and writes what the store holds.
void SaveCount(LogPlace at, const std::string& path, int32_t count) {
    // The first save of a run replaces the file; after it only the changed count is written.
    if (!at.context.Get<UmengSaveWritten>().whole) return SaveWhole(at);
    // The entry carries the new total, not an increment, so it simply replaces the value the file
    // had under that path.
    if (!at.saves.SaveEntries(UMCheck::kSaveId, {{path, Json(count)}}, engine::Durability::Relaxed)) {
        Log::Warning("UMCheck: ", UMCheck::kSaveId, " not saved");
        at.context.Get<UmengSaveWritten>().whole = false;  // the next save writes it all again
    }
}

void CountKey(LogPlace at, const std::string& key) {
    // The reference points into the store, so Bump changes the stored count itself before
    // SaveCount runs.
    int32_t& count = at.context.Get<UMCheck::UmengSave>().umengKey[key];
    Bump(count);
    // The path has to mirror the nesting that ToText writes; otherwise single-entry writes would
    // land beside the counts of the whole save. Each name goes through Path separately as one step
    // of the path.
    SaveCount(at, Path("umengKey") + Path(key), count);
}

void CountLabel(LogPlace at, const std::string& key, const std::string& label) {
    int32_t& count = at.context.Get<UMCheck::UmengSave>().umengKeyLabel[key][label];
    Bump(count);
    // One level deeper than CountKey: key "shop" with label "open" updates the number at
    // umengKeyLabel, then "shop", then "open".
    SaveCount(at, Path("umengKeyLabel") + Path(key) + Path(label), count);
}

} // namespace

UMCheck::UmengSave& UMCheck::Store() { return AmbientGameContext().Get<UmengSave>(); }
UMCheck::UmengSave& UMCheck::Store(engine::World& world) { return world.Context().Get<UmengSave>(); }

void UMCheck::SaveUmeng(const std::string& key) { CountKey(Running(), key); }
void UMCheck::SaveUmeng(const std::string& key, const std::string& label) { CountLabel(Running(), key, label); }
void UMCheck::SaveUmeng(engine::World& world, const std::string& key) { CountKey(Of(world), key); }
void UMCheck::SaveUmeng(engine::World& world, const std::string& key, const std::string& label) {
    CountLabel(Of(world), key, label);
}

// Writes the full store whatever the flag says; if that succeeds, the events after it write only
// their own counts.
void UMCheck::SaveUmengLocalData() { SaveWhole(Running()); }

void UMCheck::ResetForNewRun() {
    Store() = UmengSave{};
    // Clearing the flag makes the next event replace the file. Without this, that event would add
    // its single count to a file still holding the previous run's counts.
    AmbientGameContext().Get<UmengSaveWritten>().whole = false;
}

// Both sections are written even when empty, under the same names that FromText looks up and that
// the event paths begin with.
std::string UMCheck::ToText(const UmengSave& save) {
    Json j = Json::object();
    j["umengKeyLabel"] = LabelsToJson(save.umengKeyLabel.Entries(), 0, save.umengKeyLabel.size());
    j["umengKey"] = CountsToJson(save.umengKey);
    return engine::ToJsonText(j);
}

// Only text that does not parse, or whose top level is not an object, gives nullopt. A section
// that is missing or is not an object just stays empty, so "{}" yields an empty store.
std::optional<UMCheck::UmengSave> UMCheck::FromText(const std::string& text) {
    auto j = engine::ParseJson(text);
    if (!j || !j->is_object()) {
        Log::Warning("UMCheck: ", kSaveId, " is not an event store");
        return std::nullopt;
    }
    UmengSave save;
    if (auto it = j->find("umengKeyLabel"); it != j->end() && it->is_object()) {
        for (auto k = it->begin(); k != it->end(); ++k) {
            if (!k.value().is_object()) {
                Log::Warning("UMCheck: umengKeyLabel/", k.key(), " is not a label map; skipped");
                continue;
            }
            // Indexing creates the key before its labels are read, so a key stays in the store
            // even when its label map is empty or all its labels are skipped.
            ReadCounts(k.value(), "umengKeyLabel/" + k.key(), save.umengKeyLabel[k.key()]);
        }
    }
    if (auto it = j->find("umengKey"); it != j->end() && it->is_object()) ReadCounts(*it, "umengKey", save.umengKey);
    return save;
}

void UMCheck::Init(engine::World& world) {
    // With no saved file, or one that FromText rejects, no timer is set and the current store
    // stays as it is.
    auto text = GameStorage::Saves(world).LoadText(kSaveId);
    if (!text) return;
    auto loaded = FromText(*text);
    if (!loaded) return;
    // The loaded store is moved into the callback because the local is gone when the timer fires.
    // The world is held by reference, and its own timers keep the callback.
    auto apply = [&world, save = std::move(*loaded)] {
        Store(world) = save;
        printJson2();
    };
    world.GetTimers().After(0.5, std::move(apply));
}

void UMCheck::printJson2() {
    // The store is a value here, never absent.
    Log::Info("获取埋点日志:", "False");
    Log::Info("key:", engine::ToJsonText(CountsToJson(Store().umengKey)));
    const auto& entries = Store().umengKeyLabel.Entries();
    // Integer division gives the odd entry to the second half: 5 entries print as 2 and 3, and a
    // single entry leaves keylabel1 empty.
    size_t half = entries.size() / 2;
    Log::Info("keylabel1:", engine::ToJsonText(LabelsToJson(entries, 0, half)));
    Log::Info("keylabel2:", engine::ToJsonText(LabelsToJson(entries, half, entries.size())));
}

void UMCheck::printJson() {
    Log::Info("key:", engine::ToJsonText(CountsToJson(Store().umengKey), 1));
    const auto& entries = Store().umengKeyLabel.Entries();
    size_t half = entries.size() / 2;
    Log::Info("keylabel1:", engine::ToJsonText(LabelsToJson(entries, 0, half), 1));
    Log::Info("keylabel2:", engine::ToJsonText(LabelsToJson(entries, half, entries.size()), 1));
}
