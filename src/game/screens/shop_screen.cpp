#include "game/screens/shop_screen.h"

#include "game/flow/game_storage.h"
#include "game/level/skin_manager.h"
#include "game/screens/screen_builder.h"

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

ShopScreen* BuildShopScreen(engine::World& w, engine::Node* screensRoot, SkinManager* skins) {
    auto* shop = screens::ScreenRoot(w, screensRoot, "ShopScreen")->AddComponent<ShopScreen>();
    shop->Page1Items = skins->ShopPages[0];
    shop->Page2Items = skins->ShopPages[1];
    return shop;
}
