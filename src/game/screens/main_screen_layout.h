// The main screen's layout: title, gems, settings, user info, shop, privacy, the ball-buff offer
// and the play area, bound to the MainScreen's operations.
#pragma once

namespace engine {
class Node;
class World;
} // namespace engine
class MainScreen;

MainScreen* BuildMainScreen(engine::World& w, engine::Node* screensRoot);
