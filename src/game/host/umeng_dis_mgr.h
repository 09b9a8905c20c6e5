// Statistics events as the game reports them: once per player (per key and label) or every time,
// with both records kept in the save files "GAME_UMENGDISMGR_KEY" and "GAME_UMENGDISMGR_KEY2";
// each reported event goes through AdControl::SendEvent.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/host/host_text.h"

namespace engine {
class World;
}

class UmengDisMgr {
public:
    static inline const std::string LocalKey = "GAME_UMENGDISMGR_KEY";
    static inline const std::string Localkey2 = "GAME_UMENGDISMGR_KEY2";

    // The world's manager; made (and its records loaded) on first use.
    static UmengDisMgr& Instance(engine::World& world);
    // Forgets the manager; the next Instance loads the records again (tests: a new process).
    static void Depose(engine::World& world);

    // An absent (or empty) key is logged and ignored; table is the label, possibly absent.
    void CountOnPeoples(const std::optional<std::string>& key, const std::optional<std::string>& table = std::nullopt);
    void CountOnNumber(const std::optional<std::string>& key, const std::optional<std::string>& table = std::nullopt);

    const InsertionMap<bool>& OnPeople() const { return mDic_onPeople; }
    const InsertionMap<int32_t>& OnNumber() const { return mDic_OnNumber; }

private:
    explicit UmengDisMgr(engine::World& world) : world_(world) {}
    void LoadData();
    void SaveData();
    void Send(const std::string& key, const std::optional<std::string>& table);

    engine::World& world_;

    InsertionMap<bool> mDic_onPeople;
    InsertionMap<int32_t> mDic_OnNumber;
    // How each map's save stands: saved whole (then only changed keys are written) and the keys
    // changed since the last save.
    struct Record {
        bool whole = false;
        std::vector<std::string> changed;
    };
    Record people_, number_;
};
