// Shown when a level ends short of its target: restart, or skip the level for a rewarded video.
#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"

namespace engine {
class Text;
}

class FailLevelScreen : public engine::Component {
public:
    engine::Node* RestartBtnWithoutRV = nullptr;
    engine::Node* RestartLevelBtn = nullptr;
    engine::Node* SkipRVBtn = nullptr;
    engine::Node* NotAvailableSkipRVBtn = nullptr;
    engine::Text* NotAvailableSkipText = nullptr;
    bool resetButtonLock = true;
    bool skipRVBtnLock = true;
    engine::Sequence failLevelScreenSequence;
    engine::Sequence notAvaliableSequence;
    engine::Sequence rvRecheckSequence;
    engine::Tween skipLevelBtnTweener;
    engine::Tween notAvailableSkipRVBtnTweener;
    engine::Sequence restartBtnSequence;
    bool skipLevelRVButtionActive = false;

    static constexpr const char* kLocation = "SkipLevelReward";
    static constexpr float kNotAvailableTime = 1.0f;
    static constexpr float kRestartLevelBtnDelay = 2.0f;

    void OnClickRestartLevel();
    void SkipRVBtnClick();
    void NotAbailableSkipRVBtnClick();
    void RVCheck(bool isRvReady);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    // The readiness handler is subscribed (tests).
    bool ListensForReadiness() const { return readyHandler_ != 0; }

private:
    void EntranceEnd();
    void KillOfferTweens();
    void RestoreNotAvailableText();
    bool HasNoRV();
    int readyHandler_ = 0;
    bool notAvailableShown_ = false;  // "未激活" is up and the label's own text waits
    std::string notAvailableOwnText_;
};

FailLevelScreen* BuildFailLevelScreen(engine::World& w, engine::Node* screensRoot);
