// Start-up: the loading stage hands over to "Main", asks for the splash and counts the first launch;
// and the gate that waits for the publisher kit's remote configuration before loading a stage.
#pragma once
#include <string>

#include "engine/core/component.h"

class LoadingScene : public engine::Component {
public:
    void Start() override;
};

class WaitForRemoteConfigReady : public engine::Component {
public:
    std::string sceneName = "Main";
    bool LoadRequested() const { return isRemoteReadyEventTriggered; }
    void LoadMainGameScene(bool isRemoteConfigReady);
    void Awake() override;

private:
    bool isRemoteReadyEventTriggered = false;
    bool subscribed_ = false;
};
