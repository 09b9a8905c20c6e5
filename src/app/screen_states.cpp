#include "app/screen_states.h"

#include "app/autoplay.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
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

namespace {

// The next frame is the picture; 0 when it was written.
Script<int> Shoot(FrameDriver& d) {
    co_await NextFrame{FrameRequest{.shot = true}};
    co_return d.ShotOk() ? 0 : 1;
}

Script<void> Frames(int n) {
    for (int i = 0; i < n; ++i) co_await NextFrame();
}

} // namespace

Script<int> ScreenState(engine::World& world, FrameDriver& d, Options o) {
    BotSettings bot;
    if (!co_await scripts::WaitForLevelReady(world, 1200)) {
        engine::Log::Error("screenshot: the game never showed a level");
        co_return 1;
    }
    co_await Frames(30);  // the main screen's entrance
    GameManager* gm = GameManager::instance(world);
    const std::string& s = o.screen;
    if (s == "play") {
        // The bot plays; the picture is taken mid-level, with balls in the maze and the bucket,
        // in the frame right after the chosen one (the driver then ends the run).
        d.ShootAfterFrame(d.Frames() + (o.frames > 0 ? o.frames : 150));
        bot.timeLimit = 60;
        co_await scripts::PlayCurrentLevel(world, bot);
        co_return co_await Shoot(d);
    }
    if (s == "complete") {
        d.SetPresenting(false);  // the level is played unseen
        LevelRun r = co_await scripts::PlayCurrentLevel(world, bot);
        if (r.result != "completed") {
            engine::Log::Warning("screenshot: the bot did not complete level ", r.level, "; completing it directly");
            gm->CompleteLevel();
        }
        d.SetPresenting(true);
        co_await Frames(o.frames > 0 ? o.frames : 240);  // the title, then the leader board's climb
        co_return co_await Shoot(d);
    }
    if (s == "fail") {
        if (gm->mainScreen) gm->mainScreen->StartPlayClick();
        co_await Frames(60);
        gm->FailLevel();
        co_await Frames(o.frames > 0 ? o.frames : 150);  // the screen comes up a second after the failure
        co_return co_await Shoot(d);
    }
    // The overlays open from the main screen's buttons, as a tap would open them.
    if (s == "shop" || s == "nogems") {
        if (!Press(gm->mainScreen, "ShopBtn")) Open(gm->shopScreen);
        co_await Frames(45);
        if (s == "nogems" && !Press(gm->shopScreen, "NotAvaliableUnlockBtn")) Open(gm->noGoldScreen);
    } else if (s == "settings") {
        if (!Press(gm->mainScreen, "SettingBtn")) Open(gm->settingsScreen);
    } else if (s == "userinfo") {
        if (!Press(gm->mainScreen, "UserInfoBtn")) Open(gm->userInfoScreen);
    }
    co_await Frames(o.frames > 0 ? o.frames : 60);
    co_return co_await Shoot(d);
}

} // namespace app
