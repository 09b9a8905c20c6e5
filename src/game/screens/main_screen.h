// The start screen over the freshly built level: title, gems, settings, shop, user info, privacy
// policy, the ball-buff offer and the play area.
#pragma once
#include <functional>

#include "engine/core/component.h"
#include "engine/core/world.h"

using CloseCallback = std::function<void()>;

class MainScreen : public engine::Component {
public:
    // Plays the closing animation, then calls `callback`.
    void Close(CloseCallback callback);
    // Bound to the play area: starts play of the built level once.
    void StartPlayClick();
};

MainScreen* BuildMainScreen(engine::World& w, engine::Node* screensRoot);
