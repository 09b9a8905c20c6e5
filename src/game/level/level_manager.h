// The level generator: picks the template for a level number (start list, then the regular
// templates in a reshuffled order per period, boss levels at the flags' rhythm), clears the old
// level, builds the new one under DynamicObjects and drops its first balls.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "game/balls/level_base.h"
#include "game/base/singleton.h"

namespace engine {
class ObjectPool;
}
class Level;
struct LevelTemplate;
class LevelLibrary;

// DynamicObjects and isBossLevel, which the balls and the pieces read, are in LevelManagerBase.
class LevelManager : public SingletonBehaviour<LevelManager>, public LevelManagerBase {
public:
    using SingletonBehaviour<LevelManager>::instance;
    using TemplateList = std::vector<const LevelTemplate*>;

    // Design values. The six lists are filled from LevelLibrary::Get(world) on the first build when
    // all of them are still empty; a stage or a test may fill them itself before that.
    TemplateList StartLevelTemplates;
    TemplateList StartLevelTemplatesWithoutObstacles;
    TemplateList LevelTemplates;
    TemplateList LevelMixedTemplates;
    TemplateList LevelTemplatesWithoutObstacles;
    TemplateList BossLevelTemplates;
    // World points of the first balls, the same for every level (every maze leaves room for
    // them, and for the ball-buff drop 0.25 above the first three).
    std::vector<engine::Vec3> startPositions = DefaultStartPositions();
    std::map<std::string, std::string> eventParameters;  // not used

    // Run-time state.
    Level* CurrentLevel = nullptr;

    // Pools emptied by ClearLevel besides the game manager's own three.
    std::vector<engine::ObjectPool*> OtherPools;
    // Started on each ball of the ball buff (the ball's own buff animation, once balls exist).
    std::function<void(engine::Node* ball)> BallBuffAnimation;

    static constexpr float kBallBuffDelay = 0.5f;
    static constexpr float kBallBuffLift = 0.25f;
    static constexpr int kBallBuffCount = 3;

    LevelBase* PlayedLevel() const override;
    void Awake() override;

    void CreateLevel(int level);
    void ClearLevel();
    void CreateStartBalls();
    void CreateRegularObjects() { CreateStartBalls(); }
    void CreateOneBallBuff();

    // Ordering steps. LinerRandPeriod seeds the world's generator with `offset` and reseeds it
    // from the tick count afterwards: period 0 is 0..n-1, every later period a permutation
    // fixed by its number.
    std::vector<int> LinerRandPeriod(int offset, int periodLength);
    static bool CrossCheck(const std::vector<int>& periodA, const std::vector<int>& periodB, int cross);
    static std::vector<int> PeriodShift(const std::vector<int>& period);

    // Which template a level number uses; updates isBossLevel as CreateLevel does (also for
    // numbers below 1). `template_` is null when nothing is to be built.
    struct Choice {
        const LevelTemplate* template_ = nullptr;
        const TemplateList* list = nullptr;
        int entry = -1;  // index into *list
    };
    Choice ChooseTemplate(int level);

    // Fills the six lists from a template library.
    void UseLibrary(const LevelLibrary& library);

    static std::vector<engine::Vec3> DefaultStartPositions();

private:
    void EnsureTemplateLists();
    bool listsChecked_ = false;
};
