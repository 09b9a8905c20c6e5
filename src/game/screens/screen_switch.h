// The game manager's screens behind its GameScreens calls: added beside the game manager when
// the stage builds the screens, it works on the screens the game manager holds.
#pragma once
#include "engine/core/component.h"
#include "game/flow/game_screens.h"

class ScreenSwitch : public engine::Component, public GameScreens {
public:
    void SetActive(Id screen, bool on) override;
    void CloseMain(std::function<void()> then) override;
    void ShowLevel(int level, int balls) override;
    void SetProgress(float value) override;
    void SetGems(int value) override;
    void InitShop() override;

    void Awake() override;
};
