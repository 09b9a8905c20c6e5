/*
 * Starts play of the built level, runs the main screen's close callback, and resets the shop's
 * stored item flags.
 */
#include "game/screens/screens.h"

#include "engine/core/node.h"
#include "game/balls/rotate_controller.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_storage.h"
#include "game/level/level.h"
#include "game/level/level_manager.h"

void MainScreen::Close(CloseCallback callback) {
    if (callback) callback();
}

void MainScreen::StartPlayClick() {
    GameManager* gm = GameManager::instance();
    // Once GameStarted is set, further taps do nothing.
    if (!gm || gm->GameStarted) return;
    LevelManager* lm = LevelManager::instance();
    if (lm && lm->CurrentLevel && lm->CurrentLevel->Controller) lm->CurrentLevel->Controller->GetNode()->SetActive(true);
    gm->StartPlay();
}

void ShopScreen::InitData() {
    auto& keys = GameStorage::Keys();
    for (auto& n : Page1Items) keys.SetInt(n, 0);
    for (auto& n : Page2Items) keys.SetInt(n, 0);
    // The first item is flagged only after all are zeroed; with an empty first page, current_ball
    // keeps its stored value.
    if (!Page1Items.empty()) {
        keys.SetInt(Page1Items.front(), 1);
        keys.SetString("current_ball", Page1Items.front());
    }
    keys.Save();
}
