// Once-per-player and every-time statistics events and their saved records.
#include "game/host/umeng_dis_mgr.h"

#include <climits>

#include "engine/core/log.h"
#include "engine/storage/json.h"
#include "engine/storage/storage.h"
#include "game/base/game_storage.h"
#include "game/context/game_context.h"
#include "game/host/ad_control.h"

using engine::Json;
using engine::Log;

namespace {

std::optional<Json> LoadObject(engine::World& world, const std::string& id) {
    auto j = GameStorage::Saves(world).LoadOrdered(id);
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

UmengDisMgr& UmengDisMgr::Instance(engine::World& world) {
    UmengSlot& slot = world.Context().Get<UmengSlot>();
    if (!slot.manager) {
        slot.manager.reset(new UmengDisMgr(world));
        slot.manager->LoadData();
    }
    return *slot.manager;
}

void UmengDisMgr::Depose(engine::World& world) { world.Context().Reset<UmengSlot>(); }

void UmengDisMgr::LoadData() {
    mDic_onPeople.clear();
    mDic_OnNumber.clear();
    people_ = number_ = {};
    if (auto j = LoadObject(world_, LocalKey)) {
        people_.whole = true;
        for (auto it = j->begin(); it != j->end(); ++it) {
            // Only "reported" is ever stored; anything else is not a record.
            if (it.value().is_boolean() && it.value().get<bool>()) {
                mDic_onPeople[it.key()] = true;
            } else {
                Log::Warning("UmengDisMgr: ", LocalKey, "/", it.key(), " is not a record; skipped");
                people_.whole = false;  // saved again without it
            }
        }
    }
    if (auto j = LoadObject(world_, Localkey2)) {
        number_.whole = true;
        for (auto it = j->begin(); it != j->end(); ++it) {
            if (!it.value().is_number_integer()) {
                Log::Warning("UmengDisMgr: ", Localkey2, "/", it.key(), " is not a count; skipped");
                number_.whole = false;
                continue;
            }
            int64_t v = it.value().get<int64_t>();
            mDic_OnNumber[it.key()] = static_cast<int32_t>(v < 0 ? 0 : (v > INT32_MAX ? INT32_MAX : v));
        }
    }
    SaveData();
}

void UmengDisMgr::SaveData() {
    // Statistics change several times a level: they survive a kill, and reach the disk with the
    // next progress save rather than with a sync each. A record saved whole before (by this build
    // or an older one) gets only its changed keys: the once-per-player record grows by three
    // keys a level, and rewriting it at every event made a long career ever slower.
    auto& saves = GameStorage::Saves(world_);
    auto save = [&](const std::string& id, Record& r, const auto& map) {
        bool ok;
        if (!r.whole) {
            Json all = Json::object();
            for (const auto& [k, v] : map.Entries()) all[k] = v;
            ok = r.whole = saves.Save(id, all, engine::Durability::Relaxed);
        } else {
            std::vector<engine::SaveFileStore::Entry> entries;
            entries.reserve(r.changed.size());
            for (const std::string& k : r.changed) entries.emplace_back(engine::SaveFileStore::PathOf(k), Json(*map.Find(k)));
            ok = saves.SaveEntries(id, entries, engine::Durability::Relaxed);
        }
        if (ok) r.changed.clear();  // else they go with the next save
        else Log::Warning("UmengDisMgr: ", id, " not saved");
    };
    save(LocalKey, people_, mDic_onPeople);
    save(Localkey2, number_, mDic_OnNumber);
}

void UmengDisMgr::Send(const std::string& key, const std::optional<std::string>& table) {
    if (table) AdControl::Instance(world_).SendEvent(key, *table);
    else AdControl::Instance(world_).SendEvent(key);
}

void UmengDisMgr::CountOnPeoples(const std::optional<std::string>& key, const std::optional<std::string>& table) {
    if (!key || key->empty()) {
        Log::Info("埋点key为null");
        return;
    }
    std::string record = *key + table.value_or("");
    if (mDic_onPeople.Contains(record)) return;
    mDic_onPeople[record] = true;
    people_.changed.push_back(record);
    Log::Info("埋点:打点人数:", *key, "_", host_text::Clip(table.value_or("")));
    Send(*key, table);
    SaveData();
}

void UmengDisMgr::CountOnNumber(const std::optional<std::string>& key, const std::optional<std::string>& table) {
    if (!key || key->empty()) {
        Log::Info("埋点key为null");
        return;
    }
    int32_t& count = mDic_OnNumber[*key];
    if (count < INT32_MAX) ++count;
    number_.changed.push_back(*key);
    Log::Info("埋点:打点次数:", *key, "_", host_text::Clip(table.value_or("")));
    Send(*key, table);
    SaveData();
}
