// The game's own data files as a careless editor might leave them: the skins and themes files,
// the nickname list and the statistics record. The first byte picks the file; the rest is its text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/world.h"
#include "game/host/um_check.h"
#include "game/level/level_builder.h"
#include "game/level/material_manager.h"
#include "game/level/skin_manager.h"
#include "game/screens/leader_board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        // Quiet unless asked: BALLMAZE_FUZZ_LOG=1 shows the game's log lines for one input.
        if (!std::getenv("BALLMAZE_FUZZ_LOG")) engine::Log::SetLevel(engine::LogLevel::Off);
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string error;
    switch (data[0] % 4) {
        case 0: {
            engine::World world;
            auto* skins = world.CreateNode("Skins")->AddComponent<SkinManager>();
            if (skins->LoadFromText(text, "skins.json", &error)) (void)skins->GetBallOrDefault("Ball1");
            break;
        }
        case 1: {
            engine::World world;
            auto* themes = world.CreateNode("Themes")->AddComponent<MaterialManager>();
            if (themes->LoadFromText(text, "themes.json", &error)) (void)themes->ForLevelBuild();
            break;
        }
        case 2: (void)NickFlagManager::SplitNames(text); break;
        default: (void)UMCheck::FromText(text); break;
    }
    return 0;
}
