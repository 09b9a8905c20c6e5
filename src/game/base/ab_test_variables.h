// The seven experiment flags: constants of a build. Tests (and only tests) build a stage with other values.
#pragma once
#include "game/base/singleton.h"

// The defaults are the normal build: hasNoRV, isMixedLevels and withBossLevels are on, the other
// four off.
struct ABTestFlags {
    bool isQuorvexThemes = false;
    bool hasNoObstacles = false;
    bool hasNoRV = true;
    bool isMixedLevels = true;
    bool withBossLevels = true;
    bool bossLevelEveryFive = false;
    bool whiteBalls = false;
};

class ABTestVariables : public SingletonBehaviour<ABTestVariables> {
public:
    // Without an argument this takes the defaults above; a different set has to be passed here,
    // since there are no setters.
    explicit ABTestVariables(const ABTestFlags& flags = ABTestFlags{}) : flags_(flags) {}
    bool IsQuorvexThemes() const { return flags_.isQuorvexThemes; }
    bool HasNoObstacles() const { return flags_.hasNoObstacles; }
    bool HasNoRV() const { return flags_.hasNoRV; }
    bool IsMixedLevels() const { return flags_.isMixedLevels; }
    bool WithBossLevels() const { return flags_.withBossLevels; }
    bool BossLevelEveryFive() const { return flags_.bossLevelEveryFive; }
    bool WhiteBalls() const { return flags_.whiteBalls; }

private:
    // Const, so the answers cannot change during the object's life and callers may read them at
    // any time.
    const ABTestFlags flags_;
};
