// The whole game booted headless like tests/flow's GameRun, with the experiment flags of the
// test's choosing (the offer paths need hasNoRV clear), plus helpers for the main screen's
// overlays: buttons by name, captured log lines and the maze's turn.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "flow/flow_fixture.h"

#include "engine/core/log.h"
#include "engine/input/finger.h"
#include "engine/render/render_components.h"
#include "engine/ui/ui.h"
#include "game/balls/rotate_controller.h"
#include "game/flow/game_manager.h"
#include "game/flow/strings.h"
#include "game/screens/screens.h"

class ScreensRun {
public:
    ScreensRun(const std::string& name, bool android, ABTestFlags flags = {}, bool scriptedKit = true,
               SimulatedAndroidHost::Settings settings = {}) {
        storage.Open(FlowTempDir("screens-" + name) + "/progress.db");
        Boot(android, flags, scriptedKit, std::move(settings));
    }
    // Over an existing data file (stored switches).
    ScreensRun(const std::string& dbPath, ABTestFlags flags) {
        storage.Open(dbPath);
        Boot(false, flags, true, {});
    }
    // Over an existing data file, in a language given as --lang gives it (before anything is built).
    ScreensRun(const std::string& dbPath, Language forced, bool android = false) {
        storage.Open(dbPath);
        lang::Override(world, forced);
        Boot(android, {}, true, {});
    }
    ~ScreensRun() {
        engine::Log::SetSink(nullptr);
    }

    GameManager& gm() { return *GameManager::instance(world); }
    MainScreen& main() { return *gm().mainScreen; }
    Level* level() { return LevelManager::instance(world)->CurrentLevel; }
    void Seconds(double s) { world.RunFrames(static_cast<int>(s * 60 + 0.5)); }
    static bool Shown(const engine::Node* n) { return n && n->ActiveSelf(); }
    static bool Shown(const engine::Component* c) { return c && c->GetNode()->ActiveSelf(); }

    // A named node under a screen.
    static engine::Node* Find(engine::Component* screen, const std::string& name) {
        engine::Node* n = screen ? screen->GetNode()->FindDescendant(name) : nullptr;
        EXPECT_NE(n, nullptr) << name;
        return n;
    }
    // Taps a named button as a click would; false when it is missing or not shown.
    static bool Tap(engine::Component* screen, const std::string& name) {
        engine::Node* n = Find(screen, name);
        engine::Button* b = n ? n->GetComponent<engine::Button>() : nullptr;
        if (!b || !n->ActiveInTree()) return false;
        b->Click();
        return true;
    }

    int Events(const std::string& name, const std::string& location) const {
        int n = 0;
        for (auto& e : kit->events) {
            auto it = e.params.find("location");
            n += e.name == name && it != e.params.end() && std::get<std::string>(it->second) == location;
        }
        return n;
    }
    int Lines(const std::string& text) const {
        int n = 0;
        for (auto& l : *lines) n += l == text;
        return n;
    }
    int IntAds(const std::string& position) const {
        int n = 0;
        for (auto& c : sim->CallsOf("showIntAd")) n += !c.args.empty() && std::get<std::string>(c.args[0]) == position;
        return n;
    }

    // Drags the first finger around the maze's pivot by `degrees` (clockwise) in small steps.
    void DragAroundMaze(float degrees) {
        auto* f = world.GetSystem<engine::Finger>();
        RotateController* c = level()->Controller;
        engine::Vec2 centre = c->refecencePoint;
        const float r = 150;
        auto at = [&](float deg) {
            float a = deg * 3.14159265f / 180.0f;
            return centre + engine::Vec2(r * std::sin(a), r * std::cos(a));
        };
        f->PointerDown(at(-30));
        world.RunFrames(1);
        const int steps = 8;
        for (int i = 1; i <= steps; ++i) {
            f->PointerMove(at(-30 + degrees * static_cast<float>(i) / steps));
            world.RunFrames(1);
        }
        f->PointerUp(at(-30 + degrees));
        world.RunFrames(1);
        Seconds(1);  // the damped turn settles
    }
    // The screen as a window of w x h pixels of drawn area shows it: the UI, the cameras and the
    // field of view the game manager fits to it; the current level is built again for it.
    void UseScreen(int w, int h) {
        world.GetSystem<engine::UiSystem>()->SetScreenSize(w, h);
        engine::Camera::SetScreenSize(world, static_cast<float>(w), static_cast<float>(h));
        if (gm().applyFieldOfView)
            gm().applyFieldOfView(GameManager::FieldOfViewFor(static_cast<float>(w), static_cast<float>(h)));
        gm().Reset();
        Seconds(1.5);  // the main screen's entrance
    }
    // Degrees between the maze's rotation now and `before`.
    float TurnSince(const engine::Quat& before) {
        engine::Quat now = level()->Controller->Target->LocalRotation();
        return glm::degrees(glm::angle(glm::normalize(glm::inverse(before) * now)));
    }

    engine::Storage storage;
    engine::World world;
    ScriptedPublisherKit* kit = nullptr;  // null when the inactive kit runs
    SimulatedAndroidHost* sim = nullptr;
    std::shared_ptr<std::vector<std::string>> lines = std::make_shared<std::vector<std::string>>();

private:
    void Boot(bool android, ABTestFlags flags, bool scriptedKit, SimulatedAndroidHost::Settings settings) {
        GameStorage::Install(world, &storage);
        if (scriptedKit) {
            auto owned = std::make_unique<ScriptedPublisherKit>();
            kit = owned.get();
            PublisherKit::Install(std::move(owned));
        } else {
            PublisherKit::Install(nullptr);
        }
        auto sink = lines;
        engine::Log::SetSink([sink](engine::LogLevel, std::string_view l) { sink->emplace_back(l); });
        app::EngineSetup setup;
        setup.headless = true;
        setup.platform = android ? "android" : "other";
        app::AddEngineSystems(world, setup);
        if (android) sim = SimulatedAndroidHost::Install(world, std::move(settings));
        app::StageOptions options;
        options.flags = flags;
        app::RegisterStages(world, options);
        world.LoadStageNow("Loading");
        world.RunFrames(3);
        Seconds(1);  // the main screen's entrance has played
    }
};

// The screen shapes the game runs on, as drawn areas: the default window, a 1080 x 1920 phone,
// a 19.5:9 phone and a 1280 x 800 window (pillarboxed to 9:16, 450 x 800).
struct ScreenShape {
    const char* name;
    int width, height;
};
inline const std::vector<ScreenShape>& ScreenShapes() {
    static const std::vector<ScreenShape> shapes{
        {"540x960", 540, 960}, {"1080x1920", 1080, 1920}, {"390x844", 390, 844}, {"1280x800", 450, 800}};
    return shapes;
}
// Each shape with and without a host banner (the Android platform shows one).
struct ShapeCase {
    ScreenShape shape;
    bool banner;
};
inline std::vector<ShapeCase> ShapeCases() {
    std::vector<ShapeCase> out;
    for (const ScreenShape& s : ScreenShapes())
        for (bool banner : {false, true}) out.push_back({s, banner});
    return out;
}
inline std::string ShapeCaseName(const ShapeCase& c) {
    return std::string("w") + c.shape.name + (c.banner ? "_banner" : "");
}

inline ABTestFlags WithRV() {
    ABTestFlags f;
    f.hasNoRV = false;
    return f;
}
