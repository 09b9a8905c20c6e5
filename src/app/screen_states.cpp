#include "app/screen_states.h"

#include <functional>

#include "app/autoplay.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/render_components.h"
#include "engine/render/ui_renderer.h"
#include "engine/render/window.h"
#include "engine/ui/ui.h"
#include "game/flow/game_manager.h"
#include "game/screens/screens.h"

namespace app {
namespace {

// Presses a screen's button as a tap would; false when the screen has no such button.
bool Press(engine::Component* screen, const std::string& button) {
    if (!screen) return false;
    engine::Node* n = screen->GetNode()->FindDescendant(button);
    engine::Button* b = n ? n->GetComponent<engine::Button>() : nullptr;
    if (!b || !n->ActiveInTree()) return false;
    b->Click();
    return true;
}

void Open(engine::Component* screen) {
    if (screen) screen->GetNode()->SetActive(true);
}

} // namespace

bool IsDrivenScreen(const std::string& s) {
    return s == "play" || s == "complete" || s == "fail" || s == "shop" || s == "settings" || s == "nogems" ||
           s == "userinfo";
}

int RunScreenState(engine::World& world, engine::Window& window, const Options& o) {
    engine::UiRenderer ui;
    bool render = true;
    int frames = 0;
    auto frame = [&](engine::World& w) {
        for (const engine::WindowEvent& e : window.PollEvents())
            if (e.type == engine::WindowEvent::Type::Quit) w.RequestQuit();
        engine::PixelRect content = window.ContentRect();
        if (auto* us = w.GetSystem<engine::UiSystem>()) us->SetScreenSize(content.width, content.height);
        engine::Camera::SetScreenSize(w, static_cast<float>(content.width), static_cast<float>(content.height));
        w.Frame(1.0f / 60.0f);
        ++frames;
        if (!render) return;
        ui.SetOrigin(content.x, content.y);
        ui.Draw(w, content.width, content.height);
        window.Swap();
    };
    auto run = [&](int n) {
        for (int i = 0; i < n; ++i) frame(world);
    };
    auto shoot = [&]() {
        // One more frame, read back before it is presented.
        engine::PixelRect content = window.ContentRect();
        world.Frame(1.0f / 60.0f);
        ui.SetOrigin(content.x, content.y);
        ui.Draw(world, content.width, content.height);
        bool ok = window.SavePng(o.screenshot);
        if (ok) engine::Log::Info("screenshot: wrote ", o.screenshot);
        else engine::Log::Error("screenshot: could not write ", o.screenshot);
        window.Swap();
        ui.Shutdown();
        return ok ? 0 : 1;
    };

    BotSettings bot;
    bot.frame = frame;
    if (!WaitForLevelReady(world, bot)) {
        engine::Log::Error("screenshot: the game never showed a level");
        ui.Shutdown();
        return 1;
    }
    run(30);  // the main screen's entrance
    GameManager* gm = GameManager::instance();
    const std::string& s = o.screen;
    if (s == "play") {
        // The bot plays; the picture is taken mid-level, with balls in the maze and the bucket.
        const int shotAt = frames + (o.frames > 0 ? o.frames : 150);
        int rc = 1;
        bot.frame = [&](engine::World& w) {
            frame(w);
            if (render && frames >= shotAt) {
                rc = shoot();
                render = false;  // the rest of the level runs unseen, at full speed
            }
        };
        bot.timeLimit = 60;
        PlayCurrentLevel(world, bot);
        if (render) rc = shoot();
        return rc;
    }
    if (s == "complete") {
        render = false;
        LevelRun r = PlayCurrentLevel(world, bot);
        if (r.result != "completed") {
            engine::Log::Warning("screenshot: the bot did not complete level ", r.level, "; completing it directly");
            gm->CompleteLevel();
        }
        render = true;
        run(o.frames > 0 ? o.frames : 240);  // the title, then the leader board's climb
        return shoot();
    }
    if (s == "fail") {
        if (gm->mainScreen) gm->mainScreen->StartPlayClick();
        run(60);
        gm->FailLevel();
        run(o.frames > 0 ? o.frames : 150);  // the screen comes up a second after the failure
        return shoot();
    }
    // The overlays open from the main screen's buttons, as a tap would open them.
    if (s == "shop" || s == "nogems") {
        if (!Press(gm->mainScreen, "ShopBtn")) Open(gm->shopScreen);
        run(45);
        if (s == "nogems" && !Press(gm->shopScreen, "NotAvaliableUnlockBtn")) Open(gm->noGoldScreen);
    } else if (s == "settings") {
        if (!Press(gm->mainScreen, "SettingBtn")) Open(gm->settingsScreen);
    } else if (s == "userinfo") {
        if (!Press(gm->mainScreen, "UserInfoBtn")) Open(gm->userInfoScreen);
    }
    run(o.frames > 0 ? o.frames : 60);
    return shoot();
}

} // namespace app
