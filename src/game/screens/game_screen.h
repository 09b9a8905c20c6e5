// The overlay while a level is played: level label, ball counter, restart, and once the target is
// reached the stars and the complete buttons. Also the progress bar and the tutorial hand.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/world.h"
#include "engine/pool/pool.h"
#include "engine/tween/tween.h"
#include "game/level/level_view.h"

namespace engine {
class Button;
class Image;
class Text;
class Slider;
} // namespace engine

class ProgressBar : public engine::Component {
public:
    engine::Image* Fill = nullptr;
    engine::Image* FillLeft = nullptr;
    engine::Image* FillRight = nullptr;
    engine::Image* Background = nullptr;
    engine::Image* BackgroundLeft = nullptr;
    engine::Image* BackgroundRight = nullptr;
    engine::Slider* ProgressSlider = nullptr;
    engine::Color FillColor{1.00f, 0.84f, 0.25f, 1.0f};
    engine::Color BackgroundColor{0.25f, 0.19f, 0.42f, 1.0f};

    void SetProgress(float progressValue);
    // A fade killed half way (a level reset kills every tween) must not leave the bar see-through.
    void OnDisable() override;
};

class GameScreen : public engine::Component, public LevelView {
public:
    ProgressBar* progressBar = nullptr;
    engine::Button* RestartBtn = nullptr;
    engine::Image* BallsPanel = nullptr;
    engine::Text* LevelText = nullptr;
    engine::Text* BallsCounterText = nullptr;
    engine::Button* CompleteLevelBtn = nullptr;
    engine::Button* RestartLevelBtn = nullptr;
    engine::Node* StarsPanel = nullptr;
    engine::Image* UnfilledStar1 = nullptr;
    engine::Image* UnfilledStar2 = nullptr;
    engine::Image* UnfilledStar3 = nullptr;
    engine::Image* FilledStar1 = nullptr;
    engine::Image* FilledStar2 = nullptr;
    engine::Image* FilledStar3 = nullptr;
    engine::ObjectPool::Template StarFX;  // the flying sparkle
    engine::Node* Stars = nullptr;        // parent of the sparkles

    bool restartBtnLock = true;
    bool completeBtnLock = true;
    engine::Vec2 defaultCompleteLevelBtnPos{0, 0};
    engine::Vec2 defaultRestartLevelBtnPos{0, 0};
    int ballsCounterCurrentValue = 0;
    int ballsCounterTargetValue = 0;
    engine::Sequence gameScreenSequence;
    engine::Tween starTween;
    float starFXTimer = 0;

    // Sparkles shorter apart than this are dropped, except one that fills its star.
    static constexpr float kStarFXInterval = 0.05f;
    static constexpr float kCounterRate = 4.0f;  // share of the gap closed per second

    void SetLevel(int value);
    void SetBalls(int value) override;
    void SetProgress(float progressValue);
    void ShowCompleteLevelBtns() override;
    void FillStarEffect(int startIndex, float progress, const engine::Vec3& startFXpos) override;
    void OnClickRestart();
    void OnClickComplete();
    void StarFilledFX(engine::Image* star);

    // The pool the sparkles come from (the screen's own unless one is handed in).
    engine::GeneralPool* EffectPool();
    void SetEffectPool(engine::GeneralPool* pool) { effectPool_ = pool; }
    // Sparkles in flight (tests, screenshots).
    size_t SparklesInFlight() const { return flying_.size(); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update(float dt) override;

    static constexpr const char* kStarFXKey = "StarFX";

private:
    void ReturnSparkle(engine::Node* fx);
    struct Flight {
        engine::Node* node;
        engine::Sequence sequence;
    };
    std::unique_ptr<engine::GeneralPool> ownPool_;
    engine::GeneralPool* effectPool_ = nullptr;
    std::vector<Flight> flying_;
};

// The hand that shows the drag gesture over the maze before play.
class Tutorial : public engine::Component {
public:
    engine::Node* Finger = nullptr;
    engine::Vec3 DefaultPos{0, 0, 0};
    engine::Vec3 TargetPos{0, 0, 0};
    engine::Tween fingerTweenerX;
    engine::Tween fingerTweenerY;

    void OnEnable() override;
    void OnDisable() override;
};

// The screen with its layout, under the screens canvas.
GameScreen* BuildGameScreen(engine::World& w, engine::Node* screensRoot);
// The tutorial hand shown over the main screen before play; the game manager switches it.
engine::Node* BuildTutorial(engine::World& w, engine::Node* screensRoot);
