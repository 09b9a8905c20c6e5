// The skin shop: two pages of skin tiles, the selection frame, random unlocks for gems and the
// two gem videos.
#pragma once
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/world.h"

class SkinManager;

class ShopScreen : public engine::Component {
public:
    // Shop tile names of both pages, in order; the first is the default skin.
    std::vector<std::string> Page1Items;
    std::vector<std::string> Page2Items;
    // First-run data: every tile locked (0) but the first (1), which becomes "current_ball".
    void InitData();
};

ShopScreen* BuildShopScreen(engine::World& w, engine::Node* screensRoot, SkinManager* skins);
