// The result screen of a completed level: title, stars, scores, the leader board, the gem
// multiplier offer and the departure with its gem flight.
#pragma once
#include "engine/core/component.h"
#include "engine/core/world.h"

class CompleteLevelScreen : public engine::Component {
public:
    int shownGems = 0;
    void SetGems(int gems) { shownGems = gems; }
};

CompleteLevelScreen* BuildCompleteLevelScreen(engine::World& w, engine::Node* screensRoot);
