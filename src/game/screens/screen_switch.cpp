/*
 * Carries GameScreens calls over to the screens held by the game manager. Awake offers this
 * component as the GameScreens provider; the other methods look the game manager up anew on each
 * call and store nothing, so a call made before the manager or the wanted screen exists simply
 * does nothing.
 */
#include "game/screens/screen_switch.h"

#include "game/flow/game_manager.h"
#include "game/screens/screens.h"

void ScreenSwitch::Awake() { Provided<GameScreens>::Provide(*this, *this); }

void ScreenSwitch::SetActive(Id screen, bool on) {
    GameManager* gm = GameManager::instance(GetWorld());
    if (!gm) return;
    engine::Component* c = nullptr;
    switch (screen) {
        case Id::Main: c = gm->mainScreen; break;
        case Id::Game: c = gm->gameScreen; break;
        case Id::CompleteLevel: c = gm->completeLevelScreen; break;
        case Id::FailLevel: c = gm->failLevelScreen; break;
    }
    if (c) c->GetNode()->SetActive(on);
}

void ScreenSwitch::CloseMain(std::function<void()> then) {
    GameManager* gm = GameManager::instance(GetWorld());
    // With no main screen `then` is dropped without being called, so the caller's next step
    // doesn't run.
    if (gm && gm->mainScreen) gm->mainScreen->Close(std::move(then));
}

void ScreenSwitch::ShowLevel(int level, int balls) {
    GameManager* gm = GameManager::instance(GetWorld());
    if (!gm || !gm->gameScreen) return;
    gm->gameScreen->SetLevel(level);
    gm->gameScreen->SetBalls(balls);
    // The bar is emptied together with the new numbers, or it would keep showing the previous
    // level's progress.
    gm->gameScreen->SetProgress(0);
}

void ScreenSwitch::SetProgress(float value) {
    GameManager* gm = GameManager::instance(GetWorld());
    if (gm && gm->gameScreen) gm->gameScreen->SetProgress(value);
}

void ScreenSwitch::SetGems(int value) {
    GameManager* gm = GameManager::instance(GetWorld());
    if (gm && gm->completeLevelScreen) gm->completeLevelScreen->SetGems(value);
}

void ScreenSwitch::InitShop() {
    GameManager* gm = GameManager::instance(GetWorld());
    if (gm && gm->shopScreen) gm->shopScreen->InitData();
}
