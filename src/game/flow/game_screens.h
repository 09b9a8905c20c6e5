// The game manager's screens as it switches them through the level's life: it knows them only by
// these calls, so the flow needs none of the screen headers (the screens sit above it). The
// screens side implements them (ScreenSwitch, beside the game manager) over the game manager's
// screen fields; a world without one plays its levels with no screens to show.
#pragma once
#include <functional>

#include "game/base/provided.h"

// The gems a won level pays before any offer, credited with the win; the result screen counts
// them up.
inline constexpr int kLevelBaseGems = 50;

class GameScreens {
public:
    enum class Id { Main, Game, CompleteLevel, FailLevel };

    // Shows or hides one (nothing without it).
    virtual void SetActive(Id screen, bool on) = 0;
    // The main screen's closing animation, then `then` (neither without a main screen).
    virtual void CloseMain(std::function<void()> then) = 0;
    // The game screen for a level starting: its number, its balls and no progress yet.
    virtual void ShowLevel(int level, int balls) = 0;
    virtual void SetProgress(float value) = 0;
    // The gem count the result screen shows.
    virtual void SetGems(int value) = 0;
    // The shop's data for a first run.
    virtual void InitShop() = 0;

    static GameScreens* Of(engine::World& world) { return Provided<GameScreens>::Of(world); }

protected:
    ~GameScreens() = default;
};
