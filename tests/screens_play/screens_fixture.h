// Fixtures for the play screens: the whole game with chosen experiment flags (the video offers
// only exist with videos switched on), and a bare canvas for a screen on its own.
#pragma once
#include <functional>

#include "app/engine_setup.h"
#include "app/stages.h"
#include "engine/ui/ui.h"
#include "flow/flow_fixture.h"
#include "game/screens/screens.h"

// GameRun's boot with flags of the test's choosing.
class FlagRun : public GameRun {
public:
    FlagRun(const std::string& name, const ABTestFlags& flags)
        : GameRun(FlowTempDir("screens-play-" + name) + "/progress.db", false, {}, app::StageOptions{flags}) {}
};

// Runs frames until `done` holds (at most `limit`); returns the frames run.
template <typename W>
int FramesUntil(W& world, const std::function<bool()>& done, int limit = 600) {
    int n = 0;
    while (!done() && n < limit) {
        world.RunFrames(1);
        ++n;
    }
    return n;
}

// Starts play and runs until the main screen has animated out and the game screen is in.
template <typename Run>
GameScreen* Play(Run& run) {
    GameManager& gm = run.gm();
    gm.StartPlay();
    FramesUntil(run.world, [&] { return gm.gameScreen->GetNode()->ActiveSelf(); });
    EXPECT_TRUE(gm.gameScreen->GetNode()->ActiveSelf());
    return gm.gameScreen;
}

// Events of one name sent for one offer location.
inline int CountAt(const ScriptedPublisherKit& kit, const std::string& name, const std::string& location) {
    int n = 0;
    for (auto& e : kit.events) {
        auto it = e.params.find("location");
        n += e.name == name && it != e.params.end() && std::get<std::string>(it->second) == location;
    }
    return n;
}

// A screen on a canvas of its own, no game around it.
struct BareCanvas {
    BareCanvas() {
        app::EngineSetup setup;
        setup.headless = true;
        app::AddEngineSystems(world, setup);
        root = engine::CreateCanvas(world, "Screens")->GetNode();
    }
    engine::World world;
    engine::Node* root = nullptr;
};
