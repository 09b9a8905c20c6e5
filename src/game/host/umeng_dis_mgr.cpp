// Once-per-player and every-time statistics events and their saved records.
#include "game/host/umeng_dis_mgr.h"

#include <climits>

#include "engine/core/log.h"
#include "engine/storage/json.h"
#include "game/context/game_context.h"
#include "game/flow/game_storage.h"
#include "game/host/ad_control.h"

using engine::Json;
using engine::Log;

namespace {

// An absent save and one that is not an object both come back as nothing, so LoadData simply
// leaves that record empty.
std::optional<Json> LoadObject(const std::string& id) {
    auto j = GameStorage::Saves().LoadOrdered(id);
    if (!j) return std::nullopt;
    if (!j->is_object()) {
        Log::Warning("UmengDisMgr: save ", id, " is not a map; starting empty");
        return std::nullopt;
    }
    return j;
}

// The running world's manager (the context keeps it; a new world loads the records afresh).
struct UmengSlot {
    std::unique_ptr<UmengDisMgr> manager;
};
} // namespace

UmengDisMgr& UmengDisMgr::Instance() {
    UmengSlot& slot = GameContext().Get<UmengSlot>();
    if (!slot.manager) {
        slot.manager.reset(new UmengDisMgr());
        slot.manager->LoadData();
    }
    return *slot.manager;
}

// Dropping the slot destroys the manager it owns, so a reference taken from an earlier Instance
// call must not be used after this.
void UmengDisMgr::Depose() { GameContext().Reset<UmengSlot>(); }

// Both records are cleared first, so loading replaces what is in memory and does not add to it.
// The two saves are read independently: a bad one does not stop the other.
void UmengDisMgr::LoadData() {
    mDic_onPeople.clear();
    mDic_OnNumber.clear();
    if (auto j = LoadObject(LocalKey)) {
        for (auto it = j->begin(); it != j->end(); ++it) {
            // Only "reported" is ever stored; anything else is not a record.
            if (it.value().is_boolean() && it.value().get<bool>()) mDic_onPeople[it.key()] = true;
            else Log::Warning("UmengDisMgr: ", LocalKey, "/", it.key(), " is not a record; skipped");
        }
    }
    if (auto j = LoadObject(Localkey2)) {
        for (auto it = j->begin(); it != j->end(); ++it) {
            if (!it.value().is_number_integer()) {
                Log::Warning("UmengDisMgr: ", Localkey2, "/", it.key(), " is not a count; skipped");
                continue;
            }
            int64_t v = it.value().get<int64_t>();
            // Clamps to the range CountOnNumber keeps: -1 loads as 0, and 5000000000 as
            // 2147483647.
            mDic_OnNumber[it.key()] = static_cast<int32_t>(v < 0 ? 0 : (v > INT32_MAX ? INT32_MAX : v));
        }
    }
    // Writes the cleaned records straight back, so skipped entries and out-of-range counts do not
    // remain in the saves.
    SaveData();
}

// Rebuilds and writes both records whichever one changed. Each save reports its own failure, and a
// failed first one does not prevent the second.
void UmengDisMgr::SaveData() {
    Json people = Json::object();
    for (const auto& [k, v] : mDic_onPeople.Entries()) people[k] = v;
    Json number = Json::object();
    for (const auto& [k, v] : mDic_OnNumber.Entries()) number[k] = v;
    auto& saves = GameStorage::Saves();
    // Statistics change several times a level: they survive a kill, and reach the disk with the
    // next progress save rather than with a sync each.
    if (!saves.Save(LocalKey, people, engine::Durability::Relaxed)) Log::Warning("UmengDisMgr: ", LocalKey, " not saved");
    if (!saves.Save(Localkey2, number, engine::Durability::Relaxed))
        Log::Warning("UmengDisMgr: ", Localkey2, " not saved");
}

// An absent label selects the overload without one, while an empty label is still passed on as a
// label.
void UmengDisMgr::Send(const std::string& key, const std::optional<std::string>& table) {
    if (table) AdControl::Instance().SendEvent(key, *table);
    else AdControl::Instance().SendEvent(key);
}

void UmengDisMgr::CountOnPeoples(const std::optional<std::string>& key, const std::optional<std::string>& table) {
    if (!key || key->empty()) {
        Log::Info("埋点key为null");
        return;
    }
    // The record is the key directly followed by the label: "start" with label "5" is stored as
    // "start5". An absent and an empty label give the same record. These strings are the saved
    // keys, so another way of joining them would make players who were already counted count
    // again.
    std::string record = *key + table.value_or("");
    if (mDic_onPeople.Contains(record)) return;
    mDic_onPeople[record] = true;
    Log::Info("埋点:打点人数:", *key, "_", host_text::Clip(table.value_or("")));
    Send(*key, table);
    SaveData();
}

void UmengDisMgr::CountOnNumber(const std::optional<std::string>& key, const std::optional<std::string>& table) {
    if (!key || key->empty()) {
        Log::Info("埋点key为null");
        return;
    }
    // The count is kept per key alone, whatever the label. At the top of the range it stops
    // rising, but the event is still sent.
    int32_t& count = mDic_OnNumber[*key];
    if (count < INT32_MAX) ++count;
    Log::Info("埋点:打点次数:", *key, "_", host_text::Clip(table.value_or("")));
    Send(*key, table);
    SaveData();
}
