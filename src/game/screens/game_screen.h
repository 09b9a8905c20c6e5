// The overlay while a level is played: level label, ball counter, restart, and once the target is
// reached the stars and the complete buttons. Also the progress bar and the tutorial hand.
#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/world.h"

class GameScreen : public engine::Component {
public:
    int shownLevel = 0;
    int shownBalls = 0;
    float shownProgress = 0;
    void SetLevel(int level) { shownLevel = level; }
    void SetBalls(int balls) { shownBalls = balls; }
    void SetProgress(float progress) { shownProgress = progress; }
    bool completeBtnsShown = false;
    void ShowCompleteLevelBtns() { completeBtnsShown = true; }
    struct StarFill { int star = -1; float progress = 0; engine::Vec3 position{0, 0, 0}; };
    StarFill lastStarFill;
    void FillStarEffect(int star, float progress, const engine::Vec3& position) { lastStarFill = {star, progress, position}; }
};

// The screen with its layout, under the screens canvas.
GameScreen* BuildGameScreen(engine::World& w, engine::Node* screensRoot);
// The tutorial hand shown over the main screen before play; the game manager switches it.
engine::Node* BuildTutorial(engine::World& w, engine::Node* screensRoot);
