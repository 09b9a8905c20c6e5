// Shown when a level ends short of its target: restart, or skip the level for a rewarded video.
#pragma once
#include "engine/core/component.h"
#include "engine/core/world.h"

class FailLevelScreen : public engine::Component {};

FailLevelScreen* BuildFailLevelScreen(engine::World& w, engine::Node* screensRoot);
