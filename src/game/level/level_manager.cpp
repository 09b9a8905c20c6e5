// Level generator: template choice per level number, level clearing and building, start balls
// and the ball buff.
#include "game/level/level_manager.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/pool/pool.h"
#include "engine/render/render_components.h"
#include "engine/tween/tween_manager.h"
#include "game/balls/counter_bg.h"
#include "game/base/ab_test_variables.h"
#include "game/base/game_manager_base.h"
#include "game/level/level.h"
#include "game/level/level_builder.h"
#include "game/level/level_loader.h"
#include "game/level/material_manager.h"

namespace {
// Links the builder leaves to the level record's own wiring: the bucket node and the counter plate.
void LinkLayout(Level& level) {
    // Each link is filled only while it is still null, so one already set on the level stays as it
    // is.
    auto* layout = level.GetNode()->GetComponent<LevelLayout>();
    if (!layout) return;
    if (!level.Bucket) level.Bucket = layout->bucket;
    if (!level.BallsIn) level.BallsIn = layout->ballsIn;
    if (!level.BallsOut) level.BallsOut = layout->ballsOut;
    if (!level.Counter) level.Counter = layout->counterText;
    if (!level.Stand) level.Stand = layout->standRenderer;
    if (!level.counterBG && layout->counterBG) {
        CounterBG* plate = layout->counterBG->GetComponent<CounterBG>();
        // The plate component is added here when the layout's node has none, and an existing one
        // is reused. Body is filled in before the widths are read.
        if (!plate) plate = layout->counterBG->AddComponent<CounterBG>();
        if (!plate->Body) plate->Body = layout->counterBG;
        plate->ReadWidths();
        level.counterBG = plate;
    }
}
} // namespace

// The order matters: start balls use the points from the front, and the ball buff takes the first
// three. The eight points also cap the start balls, so an amount of 10 would drop 8.
std::vector<engine::Vec3> LevelManager::DefaultStartPositions() {
    // Around the mazes' pivot (0, 3): a small cluster the mazes keep free.
    return {{-0.3f, 3.3f, 0}, {0, 3.4f, 0}, {0.3f, 3.3f, 0}, {-0.15f, 3.1f, 0}, {0.15f, 3.1f, 0},
            {-0.45f, 3.05f, 0}, {0.45f, 3.05f, 0}, {0, 3.2f, 0}};
}

// Copies lists of pointers, not templates. The library keeps owning the templates, so it must
// outlive these lists and any choice made from them. Setting listsChecked_ keeps
// EnsureTemplateLists from filling them again.
void LevelManager::UseLibrary(const LevelLibrary& library) {
    StartLevelTemplates = library.List("StartLevelTemplates");
    StartLevelTemplatesWithoutObstacles = library.List("StartLevelTemplatesWithoutObstacles");
    LevelTemplates = library.List("LevelTemplates");
    LevelMixedTemplates = library.List("LevelMixedTemplates");
    LevelTemplatesWithoutObstacles = library.List("LevelTemplatesWithoutObstacles");
    BossLevelTemplates = library.List("BossLevelTemplates");
    listsChecked_ = true;
}

void LevelManager::EnsureTemplateLists() {
    if (listsChecked_) return;
    listsChecked_ = true;
    // One list filled by hand is enough to leave the world's library alone; the other five then
    // stay empty. The check is made once, so lists emptied later are not refilled.
    const TemplateList* lists[] = {&StartLevelTemplates, &StartLevelTemplatesWithoutObstacles, &LevelTemplates,
                                   &LevelMixedTemplates, &LevelTemplatesWithoutObstacles, &BossLevelTemplates};
    bool anySet = std::any_of(std::begin(lists), std::end(lists), [](const TemplateList* l) { return !l->empty(); });
    if (!anySet) UseLibrary(LevelLibrary::Get(GetWorld()));
}

std::vector<int> LevelManager::LinerRandPeriod(int offset, int periodLength) {
    engine::Random& rnd = GetWorld().GetRandom();
    rnd.Seed(static_cast<uint32_t>(offset));
    std::vector<int> period(static_cast<size_t>(std::max(periodLength, 0)));
    std::vector<int> drawn;
    for (size_t i = 0; i < period.size(); ++i) {
        // Period 0 makes its draws too but ignores them and stores the index itself.
        int v = rnd.Range(0, periodLength);
        // Later periods redraw any number already used. At step i only i of the n numbers are
        // taken, so a free one remains: with n = 3, draws of 2, 2, 0, 1 give the period {2, 0, 1}.
        if (offset != 0)
            while (std::find(drawn.begin(), drawn.end(), v) != drawn.end()) v = rnd.Range(0, periodLength);
        drawn.push_back(v);
        period[i] = offset != 0 ? v : static_cast<int>(i);
    }
    // Later draws elsewhere must not repeat the period's sequence.
    rnd.Seed(static_cast<uint32_t>(GetWorld().GetTime().TickCount()));
    return period;
}

// Tells whether one of the first `cross` entries of a is also among the last `cross` of b. The
// count is clamped to each size and to zero, so an empty period or a negative count gives false.
// With cross 1, {2, 0, 1} after {1, 0, 2} matches on the 2.
bool LevelManager::CrossCheck(const std::vector<int>& a, const std::vector<int>& b, int cross) {
    size_t na = std::min(a.size(), static_cast<size_t>(std::max(cross, 0)));
    size_t nb = std::min(b.size(), static_cast<size_t>(std::max(cross, 0)));
    for (size_t i = 0; i < na; ++i)
        for (size_t j = b.size() - nb; j < b.size(); ++j)
            if (a[i] == b[j]) return true;
    return false;
}

std::vector<int> LevelManager::PeriodShift(const std::vector<int>& period) {
    std::vector<int> out(period);
    // Rotating through reverse iterators moves the last entry to the front: {1, 2, 3} becomes {3,
    // 1, 2}.
    if (!out.empty()) std::rotate(out.rbegin(), out.rbegin() + 1, out.rend());
    return out;
}

LevelManager::Choice LevelManager::ChooseTemplate(int level) {
    EnsureTemplateLists();
    ABTestVariables* ab = ABTestVariables::instance(GetWorld());
    bool noObstacles = ab && ab->HasNoObstacles();
    bool mixed = ab && ab->IsMixedLevels();
    bool withBoss = ab && ab->WithBossLevels();

    const TemplateList& s = noObstacles ? StartLevelTemplatesWithoutObstacles : StartLevelTemplates;
    int d = 0;
    if (withBoss) {
        // Boss levels fall on every multiple of d, which leaves five or ten other levels between
        // two of them.
        d = ab->BossLevelEveryFive() ? 6 : 11;
        isBossLevel = level % d == 0;
    }
    const TemplateList& r = isBossLevel    ? BossLevelTemplates
                            : noObstacles ? LevelTemplatesWithoutObstacles
                            : mixed       ? LevelMixedTemplates
                                          : LevelTemplates;
    Choice c;
    if (level < 1) return c;

    // Up to the length of the start list the level number picks its entry directly, even on a
    // multiple of d. Past it, index counts from 1.
    int index = level - static_cast<int>(s.size());
    if (index <= 0) {
        c.list = &s;
        c.entry = level - 1;
    } else {
        if (withBoss) {
            // b is the number of boss levels up to this one. A boss level uses it as its own
            // index; a regular level subtracts it so that bosses use up no regular entries. With
            // five start templates and d = 6, level 6 is boss 1, level 7 is regular 1 and level 13
            // is regular 13 - 5 - 2 = 6.
            int b = level / d;
            index = isBossLevel ? b : index - b;
        }
        int n = static_cast<int>(r.size());
        // An empty list must stop here, since the period number below divides by n.
        if (n == 0 || index < 1) {
            engine::Log::Error("#### LevelManager.CreateLevel: no template for level ", level, " (list of ", n,
                               ", index ", index, ")");
            return c;
        }
        // Periods count from 0: with n = 4, index 6 lies in period 1, at place 1. The order is
        // rebuilt from the period number on each call, so no history of played levels is kept.
        int offset = (index - 1) / n;
        std::vector<int> a = LinerRandPeriod(offset, n);
        if (offset != 0) {
            std::vector<int> prev = LinerRandPeriod(offset - 1, n);
            // A period must not start with the template that ended the one before.
            while (a.size() > 2 && CrossCheck(a, prev, 1)) a = PeriodShift(a);
        }
        c.list = &r;
        c.entry = a[static_cast<size_t>((index - 1) - offset * n)];
    }
    if (c.entry < 0 || c.entry >= static_cast<int>(c.list->size())) {
        engine::Log::Error("#### LevelManager.CreateLevel: level ", level, " needs entry ", c.entry,
                           " of a list of ", c.list->size());
        // The list stays set after this failure, so callers must test template_ rather than list.
        c.entry = -1;
        return c;
    }
    c.template_ = (*c.list)[static_cast<size_t>(c.entry)];
    return c;
}

void LevelManager::Awake() {
    SingletonBehaviour<LevelManager>::Awake();
    // Only the manager that became the world's instance offers itself as LevelManagerBase.
    if (instance(GetWorld()) == this) Provided<LevelManagerBase>::Provide(*this, *this);
}

LevelBase* LevelManager::PlayedLevel() const { return CurrentLevel; }

void LevelManager::CreateLevel(int level) {
    // Runs before the number is tested because it also updates isBossLevel. A number below 1 then
    // leaves the current level standing, while from 1 up the old level is cleared even if no
    // template is found.
    Choice c = ChooseTemplate(level);
    if (level < 1) return;
    ClearLevel();
    if (MaterialManager* mm = MaterialManager::instance(GetWorld())) mm->UpdateTheme();
    if (!c.template_) return;
    CurrentLevel = BuildLevelFromTemplate(GetWorld(), *c.template_, DynamicObjects);
    if (!CurrentLevel) {
        engine::Log::Error("#### LevelManager.CreateLevel: level ", level, " could not be built");
        return;
    }
    // Must come before the start balls, which are handed to the pool with the level's BallsIn.
    LinkLayout(*CurrentLevel);
    CreateStartBalls();
}

void LevelManager::ClearLevel() {
    if (GameManagerBase* gm = GameManagerBase::instance(GetWorld())) {
        // Pooled objects go back first: balls are parented to the maze when they enter it, and the
        // nodes under DynamicObjects are destroyed below.
        for (engine::ObjectPool* p : {gm->BallsPool, gm->SubEffectPool, gm->DivideEffectPool})
            if (p) p->ReturnAll();
    }
    for (engine::ObjectPool* p : OtherPools)
        if (p) p->ReturnAll();
    if (DynamicObjects) {
        // Works on a copy of the child list, so destroying nodes cannot disturb the loop.
        std::vector<engine::Node*> children = DynamicObjects->Children();
        for (engine::Node* c : children) GetWorld().Destroy(c);
    }
    CurrentLevel = nullptr;
}

void LevelManager::CreateStartBalls() {
    GameManagerBase* gm = GameManagerBase::instance(GetWorld());
    if (!CurrentLevel || !gm || !gm->BallsPool) {
        engine::Log::Warning("#### LevelManager.CreateStartBalls: no level or no ball pool");
        return;
    }
    for (int i = 0; i < CurrentLevel->StartBallsAmount; ++i) {
        // Runs out quietly when the level asks for more balls than there are points.
        if (i >= static_cast<int>(startPositions.size())) break;
        gm->BallsPool->Take(startPositions[static_cast<size_t>(i)], engine::Identity(), CurrentLevel->BallsIn);
    }
}

void LevelManager::CreateOneBallBuff() {
    engine::TweenManager::Of(GetWorld())
        .NewSequence()
        .AppendInterval(kBallBuffDelay)
        .SetTarget(this)
        .OnComplete([this] {
            // The level and the pool are looked up when the delay ends, not when the buff is
            // requested, so the balls go to whichever level is current by then, or nowhere if
            // there is none.
            GameManagerBase* gm = GameManagerBase::instance(GetWorld());
            if (!CurrentLevel || !gm || !gm->BallsPool) return;
            // Unlike the start balls, the buff drops all three or none.
            if (startPositions.size() < static_cast<size_t>(kBallBuffCount)) {
                engine::Log::Error("#### LevelManager.CreateOneBallBuff: fewer than three start positions");
                return;
            }
            engine::Quat rotation = GetNode()->Rotation();
            for (int i = 0; i < kBallBuffCount; ++i) {
                // With the default points the balls appear at heights 3.55, 3.65 and 3.55.
                engine::Vec3 p = startPositions[static_cast<size_t>(i)] + engine::Vec3(0, kBallBuffLift, 0);
                engine::Node* ball = gm->BallsPool->Take(p, rotation, CurrentLevel->BallsIn);
                if (ball && BallBuffAnimation) BallBuffAnimation(ball);
            }
        });
}
