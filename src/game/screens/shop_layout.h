// The shop's layout: the node tree the ShopScreen drives (panel, heading, gem counter, the paged
// tiles with their ball pictures, the selection frame, the buttons), its positions and styles,
// and the bindings of its controls to the screen's operations.
#pragma once

namespace engine {
class Node;
class World;
} // namespace engine
class ShopScreen;
class SkinManager;

ShopScreen* BuildShopScreen(engine::World& w, engine::Node* screensRoot, SkinManager* skins);
