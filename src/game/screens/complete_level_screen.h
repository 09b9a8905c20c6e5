// The result screen of a completed level: title, stars, scores, the leader board, the gem
// multiplier offer and the departure with its gem flight.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/world.h"
#include "engine/pool/pool.h"
#include "engine/tween/tween.h"
#include "game/flow/game_screens.h"

namespace engine {
class Image;
class Text;
}

class CompleteLevelScreen : public engine::Component {
public:
    static constexpr int kBaseGems = kLevelBaseGems;
    static constexpr int kVideoGems = 150;
    static constexpr int kFlyingGems = 25;
    static constexpr int kFlyingGemsWithVideo = 75;

    engine::Node* NextLevelBtn = nullptr;
    engine::Node* NoThanksBtn = nullptr;
    engine::Node* CoinsRVBtn = nullptr;
    engine::Node* NotACoinsRVBtn = nullptr;
    engine::Node* NotACoinsRVText = nullptr;
    engine::Node* NotACoinsRVContent = nullptr;
    engine::Node* CompleteLevelBG = nullptr;
    engine::Text* CompleteLevelText = nullptr;
    engine::Node* FilledStar1 = nullptr;
    engine::Node* FilledStar2 = nullptr;
    engine::Node* FilledStar3 = nullptr;
    engine::Text* Score = nullptr;
    engine::Text* BestScore = nullptr;
    engine::ObjectPool::Template GemTemplate;
    engine::Text* GemCounter = nullptr;
    engine::Image* GemImage = nullptr;
    bool nextButtonLock = false;
    bool coinsRVBtnLock = false;
    engine::Sequence completeLevelSequence;
    engine::Sequence notAvaliableSequence;
    engine::Tween CoinsRVBtnTweener;
    engine::Tween NotACoinsRVBtnTweener;
    bool leaderBoardRVButtonActive = false;

    // Buttons.
    void OnClickNextLevel();
    void CoinsRVBtnClick();
    void NotAvailableCoinsBtnClick();
    // The button stage; the leader board calls it when its climb ends.
    void ShowNextBtn();
    void SetGems(int value);

    // A departure has begun since the screen was last activated; later button stages and taps
    // are ignored until the next activation.
    bool DepartureStarted() const { return departureStarted; }
    // Flying gems out of the pool right now (tests, and returned when the screen goes).
    const std::vector<engine::Node*>& FlyingGems() const { return gems; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void NextLevel(bool withCoinsRV);
    void ShowNextBtnExtend();
    void CoinsRVBtnsAnimation();
    void GemAnimation(bool withCoinsRV);
    void RVCheck(bool isRvReady);
    bool HasNoRV() const;
    void ReturnGems();

    int readyHandler = 0;
    bool departureStarted = false;
    std::unique_ptr<engine::ObjectPool> gemPool;
    std::vector<engine::Node*> gems;
};

CompleteLevelScreen* BuildCompleteLevelScreen(engine::World& w, engine::Node* screensRoot);
