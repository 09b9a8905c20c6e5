#include "game/screens/fail_level_screen.h"

#include "game/screens/screen_builder.h"

FailLevelScreen* BuildFailLevelScreen(engine::World& w, engine::Node* screensRoot) {
    return screens::ScreenRoot(w, screensRoot, "FailLevelScreen")->AddComponent<FailLevelScreen>();
}
