// The screens the game manager switches. Each is a node subtree activated and deactivated by other
// code; their contents, animations and offers come with the screens work. What is here is what the
// game manager relies on already.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

using CloseCallback = std::function<void()>;

class MainScreen : public engine::Component {
public:
    // Plays the closing animation, then calls `callback`.
    void Close(CloseCallback callback);
    // Bound to the play area: starts play of the built level once.
    void StartPlayClick();
};

class GameScreen : public engine::Component {
public:
    int shownLevel = 0;
    int shownBalls = 0;
    float shownProgress = 0;
    void SetLevel(int level) { shownLevel = level; }
    void SetBalls(int balls) { shownBalls = balls; }
    void SetProgress(float progress) { shownProgress = progress; }
    // Stand-ins for the level record's calls until the screen's animations exist.
    bool completeBtnsShown = false;
    void ShowCompleteLevelBtns() { completeBtnsShown = true; }
    struct StarFill { int star = -1; float progress = 0; engine::Vec3 position{0, 0, 0}; };
    StarFill lastStarFill;
    void FillStarEffect(int star, float progress, const engine::Vec3& position) { lastStarFill = {star, progress, position}; }
};

class CompleteLevelScreen : public engine::Component {
public:
    int shownGems = 0;
    void SetGems(int gems) { shownGems = gems; }
};

class FailLevelScreen : public engine::Component {};
class SettingsScreen : public engine::Component {};
class NoGoldScreen : public engine::Component {};
class UserInfoScreen : public engine::Component {};

class ShopScreen : public engine::Component {
public:
    // Shop tile names of both pages, in order; the first is the default skin.
    std::vector<std::string> Page1Items;
    std::vector<std::string> Page2Items;
    // First-run data: every tile locked (0) but the first (1), which becomes "current_ball".
    void InitData();
};
