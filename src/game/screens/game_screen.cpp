#include "game/screens/game_screen.h"

#include "game/screens/screen_builder.h"

GameScreen* BuildGameScreen(engine::World& w, engine::Node* screensRoot) {
    return screens::ScreenRoot(w, screensRoot, "GameScreen")->AddComponent<GameScreen>();
}

engine::Node* BuildTutorial(engine::World& w, engine::Node* screensRoot) {
    engine::Node* n = w.CreateNode("Tutorial", screensRoot);
    n->AddComponent<engine::RectTransform>()->Stretch();
    return n;
}
