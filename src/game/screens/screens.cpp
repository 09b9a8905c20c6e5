#include "game/screens/screens.h"

#include "game/flow/game_storage.h"

void MainScreen::Close(CloseCallback callback) {
    if (callback) callback();
}

void ShopScreen::InitData() {
    auto& keys = GameStorage::Keys();
    for (auto& n : Page1Items) keys.SetInt(n, 0);
    for (auto& n : Page2Items) keys.SetInt(n, 0);
    if (!Page1Items.empty()) {
        keys.SetInt(Page1Items.front(), 1);
        keys.SetString("current_ball", Page1Items.front());
    }
    keys.Save();
}
