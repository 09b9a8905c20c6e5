// The in-level overlay, its progress bar and the tutorial hand.
#include "game/screens/game_screen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/render/render_components.h"
#include "engine/tween/tweens.h"
#include "engine/ui/ui.h"
#include "game/flow/game_manager.h"
#include "game/host/ad_control.h"
#include "game/level/level.h"
#include "game/level/level_manager.h"
#include "game/screens/screen_builder.h"
#include "game/screens/screen_style.h"
#include "game/ui/background_controller.h"
#include "game/ui/change_front_manger.h"
#include "game/ui/ui_effector.h"

using engine::Color;
using engine::Ease;
using engine::Vec2;
using engine::Vec3;

namespace {

// The boss label wins over the number, so `level` is ignored on a boss level. With no level
// manager yet the numbered label is used.
std::string LevelLabel(engine::World& world, int level) {
    LevelManager* lm = LevelManager::instance(world);
    if (lm && lm->isBossLevel) return Tr(world, "game.boss");
    return Tr(world, "game.level", std::to_string(level));
}

// Accepts a null component, and also returns null when the node has no RectTransform, so callers
// test the result before using it.
engine::RectTransform* RectOf(engine::Component* c) {
    return c ? c->GetNode()->GetComponent<engine::RectTransform>() : nullptr;
}

// Switches the component's whole node, so its children appear and vanish with it.
void Show(engine::Component* c, bool on) {
    if (c) c->GetNode()->SetActive(on);
}

} // namespace

// ---- ProgressBar ----

void ProgressBar::SetProgress(float progressValue) {
    if (ProgressSlider) ProgressSlider->SetValue(progressValue);
}

void ProgressBar::OnDisable() {
    // The colours come from the same two fields BuildProgressBar paints with, alpha included, so
    // they stay the one source for the bar's look. The slider's value is not touched here.
    for (engine::Image* i : {Background, BackgroundLeft, BackgroundRight})
        if (i) i->SetColor(BackgroundColor);
    for (engine::Image* i : {Fill, FillLeft, FillRight})
        if (i) i->SetColor(FillColor);
}

// ---- GameScreen ----

void GameScreen::Awake() {
    // The rest positions are read once from the layout. OnEnable puts the buttons back to them and
    // ShowCompleteLevelBtns adds the banner lift to them, so neither may overwrite these fields.
    if (auto* rt = RectOf(CompleteLevelBtn)) defaultCompleteLevelBtnPos = rt->AnchoredPosition();
    if (auto* rt = RectOf(RestartLevelBtn)) defaultRestartLevelBtnPos = rt->AnchoredPosition();
    ChangeFrontManger::Instance(GetWorld()).FrontChange(GetNode());
}

// Brings the screen back to its opening state for each level: completion buttons and stars hidden,
// counter at zero, leftover sparkles returned, and both click locks closed until the entrance has
// played.
void GameScreen::OnEnable() {
    restartBtnLock = true;
    completeBtnLock = true;
    GameManager* gm = GameManager::instance(GetWorld());
    if (LevelText) LevelText->SetText(LevelLabel(GetWorld(), gm ? gm->CurrentLevel : 1));

    // A banner may have lifted the buttons during the last level, so they go back to their rest
    // positions here.
    if (auto* rt = RectOf(CompleteLevelBtn)) rt->SetAnchoredPosition(defaultCompleteLevelBtnPos);
    if (auto* rt = RectOf(RestartLevelBtn)) rt->SetAnchoredPosition(defaultRestartLevelBtnPos);
    Show(CompleteLevelBtn, false);
    Show(RestartLevelBtn, false);
    Show(LevelText, true);
    Show(progressBar, true);
    // A fade cut short leaves the label partly transparent, so full white is restored before the
    // new fade is made.
    if (LevelText) LevelText->SetColor({1, 1, 1, 1});

    // Every part is inserted at time 0, so they all run together. The sequence lasts as long as
    // its longest part, 0.5 seconds when the bar or the label is present.
    gameScreenSequence = engine::tween::NewSequence(GetWorld());
    if (progressBar) gameScreenSequence.Insert(0, UIEffector::FadeInElement(progressBar->GetNode(), 0.5f, Ease::OutQuad));
    if (LevelText) gameScreenSequence.Insert(0, UIEffector::FadeInText(LevelText, 0.5f, Ease::OutQuad));
    if (RestartBtn) gameScreenSequence.Insert(0, UIEffector::ZoomInElement(RestartBtn->GetNode(), 0.3f, Ease::OutBack));
    if (BallsPanel) gameScreenSequence.Insert(0, UIEffector::ZoomInElement(BallsPanel->GetNode(), 0.3f, Ease::OutBack));
    // The locks open only here. A tap while the elements are still fading or zooming in is ignored
    // by OnClickRestart and OnClickComplete.
    gameScreenSequence.SetTarget(this).OnComplete([this] {
        restartBtnLock = false;
        completeBtnLock = false;
    });

    if (StarsPanel) StarsPanel->SetActive(false);
    for (engine::Image* f : {FilledStar1, FilledStar2, FilledStar3})
        if (f) f->SetFillAmount(0);
    // StarFilledFX pulses the scale of these outline nodes, and a pulse that was killed on its way
    // would leave a star too large for the next level.
    for (engine::Image* u : {UnfilledStar1, UnfilledStar2, UnfilledStar3})
        if (u) u->GetNode()->SetLocalScale({1, 1, 1});

    // A level reset kills every tween, flights included: their sparkles would hang mid-air.
    for (Flight& f : flying_) {
        // The flight's completion handler erases from flying_ through ReturnSparkle, so it must
        // not run inside this loop.
        f.sequence.Kill();
        EffectPool()->Return(f.node);
    }
    // The nodes belong to the pool again; keeping the records would return the same nodes a second
    // time on the next enable.
    flying_.clear();

    // Only the shown number goes back to zero. The target stays as SetBalls left it, and Update
    // climbs towards it from here.
    ballsCounterCurrentValue = 0;
    if (BallsCounterText) BallsCounterText->SetText("0");
    starFXTimer = 0;
}

// Killing with completion takes the running sequence to its end values instead of leaving elements
// half faded or half scaled.
void GameScreen::OnDisable() { gameScreenSequence.Kill(true); }

// Only the pool this screen created is emptied; one passed to SetEffectPool is left to its owner.
// If no sparkle was ever launched, there is no own pool to empty.
void GameScreen::OnDestroy() {
    // Idle sparkles wait under the pool's own root, outside the screen: drop them with it.
    if (ownPool_)
        if (engine::ObjectPool* p = ownPool_->Get(kStarFXKey)) p->DropIdle();
}

// Counts the ball number up towards its target and keeps the time since the last sparkle for
// FillStarEffect. The number only climbs: a target below the shown value leaves the text as it is.
void GameScreen::Update(float dt) {
    starFXTimer += dt;
    if (ballsCounterCurrentValue < ballsCounterTargetValue) {
        // The clamp makes a long frame land on the target instead of passing it.
        float t = std::clamp(dt * kCounterRate, 0.0f, 1.0f);
        float a = static_cast<float>(ballsCounterCurrentValue);
        float b = static_cast<float>(ballsCounterTargetValue);
        // Rounding up gives at least one whole step whenever time has passed, so the count can't
        // stall just short of the target. With a target of 10 and frames of 0.125 seconds the
        // share is 0.5, and the number goes 0, 5, 8, 9, 10.
        ballsCounterCurrentValue = static_cast<int>(std::ceil(a + (b - a) * t));
        if (BallsCounterText) BallsCounterText->SetText(std::to_string(ballsCounterCurrentValue));
    }
}

void GameScreen::SetLevel(int value) {
    if (LevelText) LevelText->SetText(LevelLabel(GetWorld(), value));
}

// Stores the target only; Update writes the text, so the number rolls up over several frames.
void GameScreen::SetBalls(int value) { ballsCounterTargetValue = value; }

void GameScreen::SetProgress(float progressValue) {
    if (progressBar) progressBar->SetProgress(progressValue);
}

// Swaps the play layout for the completion one: label and bar go, stars and the two bottom buttons
// come in. The click locks are not touched, so taps count as soon as the entrance has opened them.
void GameScreen::ShowCompleteLevelBtns() {
    // Above a banner while one is up: it would cover the buttons and take their taps.
    const Vec2 lift{0, BackgroundController::BottomInset(GetWorld())};
    // The lift is added to the stored rest position and not to the current one, so calling this
    // twice, or with another banner height, does not pile up offsets.
    if (auto* rt = RectOf(CompleteLevelBtn)) rt->SetAnchoredPosition(defaultCompleteLevelBtnPos + lift);
    if (auto* rt = RectOf(RestartLevelBtn)) rt->SetAnchoredPosition(defaultRestartLevelBtnPos + lift);
    Show(CompleteLevelBtn, true);
    Show(RestartLevelBtn, true);
    if (StarsPanel) StarsPanel->SetActive(true);
    Show(LevelText, false);
    // The stars take the label's and the bar's place; the bar's dark track would show between them.
    Show(progressBar, false);
    // The first star is full as soon as the target is reached. Stars 2 and 3 are filled by the
    // sparkles of FillStarEffect.
    if (FilledStar1) FilledStar1->SetFillAmount(1);

    // The entrance may still be running; it keeps running beside this one.
    gameScreenSequence = engine::tween::NewSequence(GetWorld());
    if (CompleteLevelBtn)
        gameScreenSequence.Insert(0, UIEffector::SlideInRightElement(CompleteLevelBtn->GetNode(), -250, 0.5f, Ease::OutBack));
    if (RestartLevelBtn)
        gameScreenSequence.Insert(0, UIEffector::SlideInRightElement(RestartLevelBtn->GetNode(), 250, 0.5f, Ease::OutBack));
    if (RestartBtn) gameScreenSequence.Insert(0, UIEffector::ZoomOutElement(RestartBtn->GetNode(), 0.5f, Ease::OutBack));
    if (StarsPanel) gameScreenSequence.Insert(0, UIEffector::ZoomInElement(StarsPanel, 0.5f, Ease::OutBack));
    // No completion handler is set, unlike in OnEnable: the entrance sequence is the one that
    // opens the click locks.
    gameScreenSequence.SetTarget(this);
}

// A pool handed in is used first and is not owned; otherwise the screen makes its own on first
// use. Sparkles are returned through this same call, so the pool should not be changed while any
// are in flight, or they would go back to one they did not come from.
engine::GeneralPool* GameScreen::EffectPool() {
    if (effectPool_) return effectPool_;
    if (!ownPool_) ownPool_ = std::make_unique<engine::GeneralPool>(GetWorld());
    return ownPool_.get();
}

// Sends a sparkle from a point in the maze to star 2 or 3 and sets that star's fill when it lands.
// The fill happens in the completion handler, so a launch that is dropped leaves the star as it
// was.
void GameScreen::FillStarEffect(int startIndex, float progress, const Vec3& startFXpos) {
    // Within the interval only a progress of exactly 1 passes; after it, anything up to 1 does. At
    // 0.02 seconds 0.5 is dropped and 1.0 passes; at 0.06 seconds 0.5 passes and 1.2 is dropped.
    // Values above 1 are refused either way, so the caller has to send exactly 1.0 for a star to
    // become full.
    if (starFXTimer < kStarFXInterval) {
        if (progress != 1.0f) return;
    } else if (progress > 1.0f) {
        return;
    }
    // Index 0 launches no sparkle and leaves the timer running, so it does not hold back a sparkle
    // for the other two stars.
    if (startIndex == 0) {
        if (UnfilledStar1) UnfilledStar1->SetFillAmount(progress);
        return;
    }
    if (startIndex != 1 && startIndex != 2) return;
    // Reset before the early returns below, so a launch that fails for lack of a template or node
    // still uses up the interval.
    starFXTimer = 0;
    if (!StarFX) return;

    // The sparkle starts where the bucket is seen: the main camera's screen point of it.
    Vec3 screen{0, 0, 0};
    // The game manager's camera is preferred, then the world's main one. With neither, the sparkle
    // starts from the zero point.
    GameManager* gm = GameManager::instance(GetWorld());
    engine::Camera* cam = gm && gm->MainCam ? gm->MainCam->GetComponent<engine::Camera>() : nullptr;
    if (!cam) cam = engine::Camera::Main(GetWorld());
    if (cam) screen = cam->View().WorldToScreen(startFXpos);
    screen.z = 0;  // the depth means nothing on the canvas

    engine::GeneralPool* pool = EffectPool();
    // The new sparkle is placed under Stars, the full-screen layer, at the screen point found
    // above.
    engine::Node* fx = pool->Take(kStarFXKey, StarFX, screen, engine::Identity(), Stars);
    if (!fx) return;
    engine::Random& rnd = GetWorld().GetLooksRandom();
    float r = rnd.Range(0.3f, 0.65f);
    // A pooled node may have flown before at another size, so the scale is set on every launch.
    fx->SetLocalScale({r, r, r});

    engine::Image* unfilled = startIndex == 1 ? UnfilledStar2 : UnfilledStar3;
    engine::Image* filled = startIndex == 1 ? FilledStar2 : FilledStar3;
    // Without an outline image the flight ends where it began, and the completion handler skips
    // the missing star.
    Vec3 t = unfilled ? unfilled->GetNode()->Position() : screen;
    // The upper bound is exclusive, so this is 0 or 1 and the sideways swing below is 80 to 159
    // units.
    int side = rnd.Range(0, 2);
    float l = static_cast<float>(rnd.Range(80, 160));
    // The sparkle swings past the star to one side, then to the other, and settles on it. With the
    // star at x 500 and a swing of 100, side 1 goes 600, 400, 500 and side 0 goes 400, 600, 500.
    float first = side == 1 ? t.x + l : t.x - l;
    float second = side == 1 ? t.x - l : t.x + l;

    using engine::tween::MoveAxis;
    engine::Sequence seq = engine::tween::NewSequence(GetWorld());
    // The three sideways legs last 0.3 + 0.65 + 0.65 = 1.6 seconds, the same as the vertical move,
    // so both axes arrive together. Change one leg and the vertical time has to follow. As all
    // flights take equally long, they land in launch order and a later fill value is not
    // overwritten by an earlier one.
    seq.Append(MoveAxis(fx, 0, first, 0.3f).SetEase(Ease::InOutSine))
        .Append(MoveAxis(fx, 0, second, 0.65f).SetEase(Ease::InOutSine))
        .Append(MoveAxis(fx, 0, t.x, 0.65f).SetEase(Ease::InOutSine))
        .Insert(0, MoveAxis(fx, 1, t.y, 1.6f).SetEase(Ease::OutSine))
        .SetTarget(this);
    // The record lets OnEnable stop the flight and return its node if a new level begins before it
    // lands.
    flying_.push_back({fx, seq});
    seq.OnComplete([this, fx, filled, unfilled, progress, startIndex] {
        if (filled) filled->SetFillAmount(progress);
        ReturnSparkle(fx);
        // Only the sparkle that brings a full star pulses it and reports it. Index 1 raises the
        // level's count to 2 and index 2 to 3; the comparison keeps a late star 2 from lowering a
        // count already at 3.
        if (progress >= 1.0f) {
            if (unfilled) StarFilledFX(unfilled);
            LevelManager* lm = LevelManager::instance(GetWorld());
            if (Level* lv = lm ? lm->CurrentLevel : nullptr; lv && lv->FilledStarCount < startIndex + 1)
                lv->FilledStarCount = startIndex + 1;
        }
    });
}

// The record goes first, so flying_ never lists a node that is already back in the pool.
void GameScreen::ReturnSparkle(engine::Node* fx) {
    flying_.erase(std::remove_if(flying_.begin(), flying_.end(), [fx](const Flight& f) { return f.node == fx; }),
                  flying_.end());
    EffectPool()->Return(fx);
}

void GameScreen::StarFilledFX(engine::Image* star) {
    // Completing the running pulse may start its way back; complete that too, so the star sits
    // at its rest scale before the new pulse.
    for (int guard = 0; guard < 3 && starTween.IsActive(); ++guard) {
        // Completing the tween runs its handler, which assigns a new tween to starTween. Working
        // on a copy keeps the handle being killed from changing during the call.
        engine::Tween running = starTween;
        running.Kill(true);
    }
    engine::Node* n = star->GetNode();
    // Grows to 1.25 and back in 0.3 seconds altogether. The hole and the gold fill are children of
    // this node, so the whole star pulses. One handle serves all stars, so a new pulse first
    // finishes the one before it, even on another star.
    starTween = engine::tween::Scale(n, 1.25f, 0.15f).SetTarget(this).OnComplete([this, n] {
        starTween = engine::tween::Scale(n, 1.0f, 0.15f).SetTarget(this);
    });
}

// Both the small button used during play and the one on the completion layout come here. Closing
// both locks at once makes a second tap, or a tap on Complete, do nothing until OnEnable's
// entrance opens them again.
void GameScreen::OnClickRestart() {
    if (restartBtnLock) return;
    restartBtnLock = true;
    completeBtnLock = true;
    if (GameManager* gm = GameManager::instance(GetWorld())) {
        gm->SendMissionFailed();
        gm->RestartGame();
    }
    // The restart has already been asked for, so nothing waits on the ad and its callback is
    // empty.
    AdControl::Instance(GetWorld()).ShowIntAd("game_sx", [] {}, nullptr);
    AdControl::Instance(GetWorld()).ShowBanner();
}

void GameScreen::OnClickComplete() {
    if (completeBtnLock) return;
    // Both locks close, so Restart can't be pressed after Complete has been accepted.
    restartBtnLock = true;
    completeBtnLock = true;
    if (GameManager* gm = GameManager::instance(GetWorld())) gm->CompleteLevel();
}

// ---- Tutorial ----

void Tutorial::OnEnable() {
    if (!Finger) return;
    // OnDisable may have stopped the hand anywhere on its way, so each showing starts from the
    // same point.
    Finger->SetLocalPosition(DefaultPos);
    // Each axis has its own tween with the same duration, which keeps them in step, while opposite
    // easings bend the path: x starts slowly and y quickly.
    fingerTweenerX = engine::tween::MoveAxis(Finger, 0, TargetPos.x, 1.0f, engine::Space::Local)
                         .SetEase(Ease::InQuad)
                         .SetLoops(-1, engine::LoopType::Yoyo);
    fingerTweenerY = engine::tween::MoveAxis(Finger, 1, TargetPos.y, 1.0f, engine::Space::Local)
                         .SetEase(Ease::OutQuad)
                         .SetLoops(-1, engine::LoopType::Yoyo);
}

void Tutorial::OnDisable() {
    // Both tweens loop without end, so they run until they are killed here; OnEnable makes new
    // ones.
    fingerTweenerX.Kill();
    fingerTweenerY.Kill();
}

// ---- Layout ----

namespace {

using engine::Image;
using engine::Node;
using engine::UiShape;
using engine::World;

// Both anchors sit on one point, so the size is fixed and pos is the offset from that point to the
// centre. The component must exist and its node must have a RectTransform, as neither is checked.
void Place(engine::Component* c, Vec2 anchor, Vec2 pos, Vec2 size) {
    RectOf(c)->Set(anchor, anchor, {0.5f, 0.5f}, pos, size);
}

// A circular arrow: a ring open at the top right with a head at its open end.
void RestartIcon(World& w, Node* parent, float size, const Color& c) {
    Image* ring = style::Deco(w, "Arrow", parent, UiShape::Ring, c, {0, 0}, {size, size});
    ring->SetShapeParam(0.32f);
    ring->SetFillMethod(engine::FillMethod::Radial360);
    ring->SetFillOrigin(engine::FillOrigin::Top);
    // 0.8 of a turn is 288 degrees, which leaves a gap of 72 degrees for the head.
    ring->SetFillAmount(0.8f);
    // The head: a square turned 45 degrees, half over the ring's start at the top.
    Image* head = style::Deco(w, "ArrowHead", parent, UiShape::Rect, c, {size * 0.06f, size * 0.43f}, {size * 0.24f, size * 0.24f});
    head->GetNode()->SetLocalEuler({0, 0, 45});
}

// One star: a gold outline with a dark hole, the gold fill rising from the bottom inside it.
void BuildStar(World& w, Node* parent, const std::string& n, Vec2 pos, float size, Image*& unfilled, Image*& filled) {
    // The outline is the parent of the hole and of the fill, so moving or scaling it carries the
    // whole star. The two images are handed back through the reference parameters.
    unfilled = style::Deco(w, "UnfilledStar" + n, parent, UiShape::Star, style::kGold, pos, {size, size});
    Node* u = unfilled->GetNode();
    style::Deco(w, "Hole", u, UiShape::Star, style::kPanel, {0, -size * 0.01f}, {size * 0.8f, size * 0.8f});
    filled = style::Deco(w, "FilledStar" + n, u, UiShape::Star, style::kGold, {0, -size * 0.01f}, {size * 0.8f, size * 0.8f});
    // With this method and origin a fill amount of 0.5 shows the lower half of the gold star.
    filled->SetFillMethod(engine::FillMethod::Vertical);
    filled->SetFillOrigin(engine::FillOrigin::Bottom);
    filled->SetFillAmount(0);
}

// The template the pool builds sparkles from. The star is 120 units wide, and FillStarEffect
// scales it by 0.3 to 0.65, so it is seen at 36 to 78 units.
Node* MakeSparkle(World& w, Node* parent) {
    Node* n = w.CreateNode("StarFX", parent);
    n->AddComponent<engine::RectTransform>()->Set({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {120, 120});
    style::Deco(w, "Glow", n, UiShape::Circle, {1.0f, 0.95f, 0.6f, 0.45f}, {0, 0}, {150, 150});
    style::Deco(w, "Star", n, UiShape::Star, {1.0f, 0.9f, 0.4f, 1}, {0, 0}, {120, 120});
    return n;
}

ProgressBar* BuildProgressBar(World& w, Node* parent, Vec2 pos, Vec2 size) {
    auto* rt = engine::CreateRect(w, "ProgressBar", parent, pos, size);
    rt->Set({0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, pos, size);
    Node* n = rt->GetNode();
    auto* bar = n->AddComponent<ProgressBar>();
    // For a size of 520 by 40 the body is 480 wide with caps centred at -240 and 240, which gives
    // 520 in all. The fill is inset by 8 on each side, so it is 24 high.
    float h = size.y;
    // The body between two round caps; the fill runs inside with its own caps.
    bar->Background = style::Deco(w, "Background", n, UiShape::Rect, bar->BackgroundColor, {0, 0}, {size.x - h, h});
    bar->BackgroundLeft = style::Deco(w, "BackgroundLeft", n, UiShape::Circle, bar->BackgroundColor, {-(size.x - h) / 2, 0}, {h, h});
    bar->BackgroundRight = style::Deco(w, "BackgroundRight", n, UiShape::Circle, bar->BackgroundColor, {(size.x - h) / 2, 0}, {h, h});
    float inset = h * 0.2f, fh = h - 2 * inset;
    auto* area = engine::CreateRect(w, "FillArea", n, {0, 0}, {size.x - h, fh});
    bar->FillLeft = style::Deco(w, "FillLeft", area->GetNode(), UiShape::Circle, bar->FillColor, {-(size.x - h) / 2, 0}, {fh, fh});
    // Its zero size doesn't matter: Stretch fits it to the area, and then the slider drives its
    // width.
    bar->Fill = style::Deco(w, "Fill", area->GetNode(), UiShape::Rect, bar->FillColor, {0, 0}, {0, 0});
    auto* fillRect = RectOf(bar->Fill);
    fillRect->Stretch();
    bar->FillRight = style::Deco(w, "FillRight", bar->Fill->GetNode(), UiShape::Circle, bar->FillColor, {0, 0}, {fh, fh});
    // Anchored to the right edge of the fill itself, so the round end travels with it as the
    // slider moves. The left cap hangs on the area and stays put.
    RectOf(bar->FillRight)->Set({1, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {fh, fh});
    auto* slider = n->AddComponent<engine::Slider>();
    slider->SetRange(0, 1);
    // The bar only shows progress; a drag must not move it.
    slider->SetInteractable(false);
    slider->SetFillRect(fillRect);
    slider->SetValue(0, false);
    bar->ProgressSlider = slider;
    return bar;
}

} // namespace

GameScreen* BuildGameScreen(engine::World& w, engine::Node* screensRoot) {
    // A level reports to whichever game screen the game manager holds at the time.
    SetLevelViewLookup(w, [](engine::World& world) -> LevelView* {
        GameManager* gm = GameManager::instance(world);
        return gm ? gm->gameScreen : nullptr;
    });
    Node* root = screens::ScreenRoot(w, screensRoot, "GameScreen");
    const Vec2 top{0.5f, 1}, topLeft{0, 1}, topRight{1, 1}, bottom{0.5f, 0};

    // Top: the level label over the progress bar.
    engine::Text* level = style::Label(w, "LevelText", root, Tr(w, "game.level", "1"), 76, {0, 0}, {700, 110});
    Place(level, top, {0, -125}, {700, 110});
    ProgressBar* bar = BuildProgressBar(w, root, {0, -205}, {520, 40});

    // Top left: the balls in play.
    Image* panel = style::Deco(w, "BallsPanel", root, UiShape::RoundedRect, style::kPanel, {0, 0}, {250, 120});
    panel->SetCornerRadius(48);
    Place(panel, topLeft, {170, -140}, {250, 120});
    style::Deco(w, "Ball", panel->GetNode(), UiShape::Circle, style::kGem, {-72, 0}, {64, 64});
    style::Deco(w, "BallShine", panel->GetNode(), UiShape::Circle, {1, 1, 1, 0.9f}, {-84, 12}, {18, 18});
    engine::Text* counter = style::Label(w, "BallsCounterText", panel->GetNode(), "0", 64, {30, 0}, {150, 100});

    // Top right: restart during play.
    engine::Button* restart = engine::CreateButton(w, "RestartBtn", root, "", {0, 0}, style::kRoundButton, style::kRed);
    restart->GetNode()->GetComponent<Image>()->SetShape(UiShape::Circle);
    Place(restart, topRight, {-130, -140}, style::kRoundButton);
    RestartIcon(w, restart->GetNode(), 78, style::kWhite);

    // Completion: the stars in place of the label, the buttons in a row at the bottom.
    Node* starsPanel = engine::CreateRect(w, "StarsPanel", root, {0, 0}, {640, 240})->GetNode();
    // Replaces the rect given at creation: the panel now hangs from the top edge and is 560 by
    // 200.
    starsPanel->GetComponent<engine::RectTransform>()->Set(top, top, {0.5f, 0.5f}, {0, -150}, {560, 200});
    Image *u1, *u2, *u3, *f1, *f2, *f3;
    BuildStar(w, starsPanel, "1", {-170, -15}, 135, u1, f1);
    BuildStar(w, starsPanel, "2", {0, 10}, 170, u2, f2);
    BuildStar(w, starsPanel, "3", {170, -15}, 135, u3, f3);

    engine::Button* restartLevel = style::ButtonWithLabel(w, "RestartLevelBtn", root, "", {0, 0}, {300, 150}, style::kBlue);
    Place(restartLevel, bottom, {-330, 140}, {300, 150});
    RestartIcon(w, restartLevel->GetNode(), 72, style::kWhite);
    engine::Button* complete = style::TrButton(w, "CompleteLevelBtn", root, "game.done", {0, 0}, {560, 150}, style::kGreen);
    Place(complete, bottom, {150, 140}, {560, 150});
    // The label is found by its node name; if it is missing, the button keeps its default type
    // size.
    if (auto* label = complete->GetNode()->FindChild("Label"))
        if (auto* t = label->GetComponent<engine::Text>()) t->SetFontSize(72);

    // Created after the panels and buttons and stretched over the screen, so sparkles have a layer
    // of their own to fly across.
    Node* stars = engine::CreateRect(w, "Stars", root)->GetNode();
    stars->GetComponent<engine::RectTransform>()->Stretch();

    auto* gs = root->AddComponent<GameScreen>();
    gs->progressBar = bar;
    gs->RestartBtn = restart;
    gs->BallsPanel = panel;
    gs->LevelText = level;
    gs->BallsCounterText = counter;
    gs->CompleteLevelBtn = complete;
    gs->RestartLevelBtn = restartLevel;
    gs->StarsPanel = starsPanel;
    gs->UnfilledStar1 = u1;
    gs->UnfilledStar2 = u2;
    gs->UnfilledStar3 = u3;
    gs->FilledStar1 = f1;
    gs->FilledStar2 = f2;
    gs->FilledStar3 = f3;
    // Only the recipe is stored here; no sparkle is built until FillStarEffect takes one from the
    // pool.
    gs->StarFX = MakeSparkle;
    gs->Stars = stars;
    restart->AddListener([gs] { gs->OnClickRestart(); });
    restartLevel->AddListener([gs] { gs->OnClickRestart(); });
    complete->AddListener([gs] { gs->OnClickComplete(); });
    // The opening state that OnEnable also sets, so the completion elements start out hidden.
    starsPanel->SetActive(false);
    complete->GetNode()->SetActive(false);
    restartLevel->GetNode()->SetActive(false);
    return gs;
}

engine::Node* BuildTutorial(engine::World& w, engine::Node* screensRoot) {
    Node* n = w.CreateNode("Tutorial", screensRoot);
    n->AddComponent<engine::RectTransform>()->Stretch();
    n->SetActive(false);  // fields first: the hand starts moving when it is switched on
    // The hand: a white glove with a dark rim, fingertip up and to the left of its centre.
    Node* finger = engine::CreateRect(w, "Finger", n, {0, 0}, {220, 220})->GetNode();
    style::Deco(w, "Rim", finger, UiShape::Hand, style::kInk, {0, 0}, {236, 236});
    style::Deco(w, "Hand", finger, UiShape::Hand, style::kWhite, {0, 0}, {210, 210});
    auto* t = n->AddComponent<Tutorial>();
    t->Finger = finger;
    // The fingertip sweeps the lower left quarter of the maze's rim (down first, then to the
    // right, from the two easings); the tip sits up and to the left of the hand's centre.
    t->DefaultPos = {-198, 305, 0};
    t->TargetPos = {60, 124, 0};
    n->SetActive(true);
    return n;
}
