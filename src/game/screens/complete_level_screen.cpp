#include "game/screens/complete_level_screen.h"

#include "game/screens/screen_builder.h"

CompleteLevelScreen* BuildCompleteLevelScreen(engine::World& w, engine::Node* screensRoot) {
    return screens::ScreenRoot(w, screensRoot, "CompleteLevelScreen")->AddComponent<CompleteLevelScreen>();
}
