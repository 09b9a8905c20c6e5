#include "game/screens/main_screen.h"

#include "engine/ui/ui.h"
#include "game/balls/rotate_controller.h"
#include "game/flow/game_manager.h"
#include "game/level/level.h"
#include "game/level/level_manager.h"
#include "game/screens/screen_builder.h"

void MainScreen::Close(CloseCallback callback) {
    if (callback) callback();
}

void MainScreen::StartPlayClick() {
    GameManager* gm = GameManager::instance();
    if (!gm || gm->GameStarted) return;
    LevelManager* lm = LevelManager::instance();
    if (lm && lm->CurrentLevel && lm->CurrentLevel->Controller) lm->CurrentLevel->Controller->GetNode()->SetActive(true);
    gm->StartPlay();
}

MainScreen* BuildMainScreen(engine::World& w, engine::Node* screensRoot) {
    engine::Node* root = screens::ScreenRoot(w, screensRoot, "MainScreen");
    auto* ms = root->AddComponent<MainScreen>();
    // The play area: a tap anywhere not taken by another control starts play.
    engine::Image* area = engine::CreateImage(w, "PlayArea", root, engine::UiShape::Rect, {1, 1, 1, 0}, {0, 0}, {0, 0});
    area->GetNode()->GetComponent<engine::RectTransform>()->Stretch();
    area->GetNode()->AddComponent<engine::Button>()->AddListener([ms] { ms->StartPlayClick(); });
    return ms;
}
