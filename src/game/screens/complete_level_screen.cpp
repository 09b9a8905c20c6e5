/*
 * Runs the screen shown after a won level and builds its node tree. OnEnable resets the state of
 * the showing, fills in stars, scores and gems, and subscribes to rewarded-video readiness, which
 * RVCheck turns into the orange or the grey offer button. ShowNextBtn then brings in the way
 * onward: an offer with a delayed decline, or a plain next button. All exits meet in NextLevel,
 * which pays, flies the gems, counts up and hands over to the game manager. Two locks and
 * departureStarted keep late clicks and callbacks from acting twice.
 */
#include "game/screens/complete_level_screen.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/tween/tweens.h"
#include "engine/ui/ui.h"
#include "game/base/ab_test_variables.h"
#include "game/base/audio_manager.h"
#include "game/flow/game_manager.h"
#include "game/level/level.h"
#include "game/level/level_manager.h"
#include "game/publisher/publisher_kit.h"
#include "game/screens/leader_board.h"
#include "game/screens/screen_builder.h"
#include "game/screens/screen_style.h"
#include "game/ui/background_controller.h"
#include "game/ui/change_front_manger.h"
#include "game/ui/ui_effector.h"
#include "game/ui/ui_utils.h"

namespace {
// Used both as the video's location and in the impression, clicked and watched reports, so that
// the four belong together.
const char* kPlacement = "MultiplyCoins";

// Null nodes are passed over here and in the helpers below, so the screen also works when parts of
// its layout are not set.
void Show(engine::Node* n, bool on) {
    if (n) n->SetActive(on);
}
void SetScale(engine::Node* n, const engine::Vec3& s) {
    if (n) n->SetLocalScale(s);
}
Level* CurrentLevel(engine::World& world) {
    LevelManager* lm = LevelManager::instance(world);
    return lm ? lm->CurrentLevel : nullptr;
}

// The bottom buttons: the video offer and the next button share a place, the decline under it.
const engine::Vec2 kOfferPos{0, 340}, kDeclinePos{0, 190};
constexpr float kDeclineHeight = 110;
// How far the bottom buttons move up while a banner covers the bottom: the decline's lower
// edge a little above the banner strip, the others by as much so they keep their spacing.
float BannerLift(const engine::World& world) {
    // The decline's lower edge rests at 190 - 110 / 2 = 135. An inset of 100 gives 100 + 12 - 135
    // = -23, so nothing moves; an inset of 160 gives a lift of 37.
    float inset = BackgroundController::BottomInset(world);
    if (inset <= 0) return 0;
    return std::max(0.0f, inset + 12 - (kDeclinePos.y - kDeclineHeight / 2));
}
// Sets the position from the resting place rather than adding to the current one, so repeated
// showings do not push the buttons higher and higher.
void PlaceAbove(engine::Node* n, const engine::Vec2& pos, float lift) {
    if (auto* rt = n ? n->GetComponent<engine::RectTransform>() : nullptr) rt->SetAnchoredPosition(pos + engine::Vec2(0, lift));
}
} // namespace

// Without an ABTestVariables instance the default flags decide.
bool CompleteLevelScreen::HasNoRV() const {
    ABTestVariables* ab = ABTestVariables::instance(GetWorld());
    return ab ? ab->HasNoRV() : ABTestFlags{}.hasNoRV;
}

void CompleteLevelScreen::SetGems(int value) {
    if (GemCounter) GemCounter->SetText(UIUtils::ToSI(value));
}

void CompleteLevelScreen::OnEnable() {
    GameManager* gm = GameManager::instance(GetWorld());
    Level* lv = CurrentLevel(GetWorld());
    // The screen is reused from level to level, so the mark left by the last departure has to go,
    // or NextLevel would return at once.
    departureStarted = false;

    // Stays set until the title animation completes, so a press during the opening does nothing.
    nextButtonLock = true;
    SetScale(NextLevelBtn, {0, 0, 0});
    // Flat in y, so that the tweens below can unfold background and text to full height.
    SetScale(CompleteLevelBG, {1, 0, 1});
    if (CompleteLevelText) SetScale(CompleteLevelText->GetNode(), {1, 0, 1});

    int stars = lv ? lv->FilledStarCount : 0;
    // The first star is lit whatever the count, even for 0; the others need at least 2 and 3.
    Show(FilledStar1, true);
    Show(FilledStar2, stars > 1);
    Show(FilledStar3, stars > 2);

    if (Score) Score->SetText(std::to_string(lv ? lv->TotalFillCount : 0));
    if (BestScore) BestScore->SetText(std::to_string(gm ? gm->BestScore : 0));
    // The level's gems are already credited; the counter shows them only with the count-up.
    if (GemCounter) GemCounter->SetText(UIUtils::ToSI(gm ? gm->GemCounter - gm->LevelGemsBanked() : 0));

    int level = gm ? gm->CurrentLevel : 1;
    if (CompleteLevelText) CompleteLevelText->SetText(Tr(GetWorld(), "complete.title", std::to_string(level)));

    auto& tm = engine::TweenManager::Of(GetWorld());
    completeLevelSequence = tm.NewSequence();
    if (CompleteLevelBG)
        completeLevelSequence.Append(engine::tween::ScaleAxis(CompleteLevelBG, 1, 1.0f, 0.3f).SetEase(engine::Ease::OutBack));
    // Inserted at time 0, so the text unfolds together with the background instead of after it.
    if (CompleteLevelText)
        completeLevelSequence.Insert(
            0, engine::tween::ScaleAxis(CompleteLevelText->GetNode(), 1, 1.0f, 0.3f).SetEase(engine::Ease::OutBack));
    completeLevelSequence.OnComplete([this] { nextButtonLock = false; });

    Show(NextLevelBtn, false);
    Show(NoThanksBtn, false);
    Show(CoinsRVBtn, false);
    Show(NotACoinsRVBtn, false);
    const float lift = BannerLift(GetWorld());
    // These three share one place, which works because the code shows at most one of them at a
    // time.
    for (engine::Node* b : {NextLevelBtn, CoinsRVBtn, NotACoinsRVBtn}) PlaceAbove(b, kOfferPos, lift);
    PlaceAbove(NoThanksBtn, kDeclinePos, lift);

    if (auto* am = AudioManager::instance(GetWorld())) am->PlayCompleteLevel();

    // Has to be cleared before the RVCheck call at the end, which does nothing while it is set.
    coinsRVBtnLock = false;
    // With videos switched off there is no subscription and both offer buttons stay hidden;
    // ShowNextBtnExtend later shows the plain next button.
    if (HasNoRV()) return;

    // Back to full size: a pulse stopped in an earlier showing may have left the buttons somewhere
    // between 1 and 1.1.
    SetScale(CoinsRVBtn, {1, 1, 0});
    SetScale(NotACoinsRVBtn, {1, 1, 0});
    // An id still held from before is released first, so the screen never has two handlers in the
    // kit.
    if (readyHandler) KorvoRewardedAds::RemoveReadyHandler(GetWorld(), readyHandler);
    readyHandler = KorvoRewardedAds::AddReadyHandler(GetWorld(), [this](bool ready) { RVCheck(ready); });
    // The handler only hears of changes, so the present state has to be asked for once.
    RVCheck(KorvoRewardedAds::IsReady(GetWorld()));
}

void CompleteLevelScreen::OnDisable() {
    completeLevelSequence.Kill(true);
    CoinsRVBtnTweener.Kill(false);
    NotACoinsRVBtnTweener.Kill(false);
    if (readyHandler) {
        KorvoRewardedAds::RemoveReadyHandler(GetWorld(), readyHandler);
        // Zero means no subscription and keeps OnDestroy from removing the same id again.
        readyHandler = 0;
    }
    // Gems still in the air go back to the pool now, without waiting for the end of their flight.
    ReturnGems();
}

void CompleteLevelScreen::OnDestroy() {
    // The kit outlives the stage: never leave it a handler into a freed screen.
    if (readyHandler) KorvoRewardedAds::RemoveReadyHandler(GetWorld(), readyHandler);
    readyHandler = 0;
}

// Called once from OnEnable and then by the kit whenever readiness changes. Once a video has been
// chosen or the departure has begun, the lock keeps a late change from bringing the hidden buttons
// back.
void CompleteLevelScreen::RVCheck(bool isRvReady) {
    if (coinsRVBtnLock) return;
    if (isRvReady) {
        Show(CoinsRVBtn, true);
        Show(NotACoinsRVBtn, false);
        // One impression per stretch of readiness: the sequence ready, ready, not ready, ready
        // sends two.
        if (!leaderBoardRVButtonActive) {
            leaderBoardRVButtonActive = true;
            if (GameManager* gm = GameManager::instance(GetWorld())) gm->SendRVImpression(kPlacement);
        }
    } else {
        leaderBoardRVButtonActive = false;
        Show(CoinsRVBtn, false);
        Show(NotACoinsRVBtn, true);
    }
}

// Also the way back from a video that earned nothing. coinsRVBtnLock is still set then, so
// ShowNextBtnExtend offers the plain next button and not a second video.
void CompleteLevelScreen::ShowNextBtn() {
    // A rewarded video may have started the departure while the leader board still climbed.
    if (departureStarted) return;
    // Needed after a video, because CoinsRVBtnClick took this lock and the next button would
    // otherwise ignore presses.
    nextButtonLock = false;
    GameManager* gm = GameManager::instance(GetWorld());
    int level = gm ? gm->CurrentLevel : 1;
    if (level % 10 == 0) {
        engine::Log::Info("#### CompleteLevelScreen:: ShowNextBtn: -> CurrentLevel: ", level, " ShowRateUsPopup");
        ShowNextBtnExtend();
        return;
    }
    ShowNextBtnExtend();
    engine::Log::Info("#### CompleteLevelScreen:: ShowNextBtn: -> isInterShown: ", "False", " Level completed: ", level);
}

void CompleteLevelScreen::ShowNextBtnExtend() {
    using engine::Ease;
    // The grey button needs no hiding in this branch: with the lock set it was hidden by the
    // click, and without videos OnEnable left it hidden.
    if (coinsRVBtnLock || HasNoRV()) {
        Show(CoinsRVBtn, false);
        Show(NoThanksBtn, false);
        Show(NextLevelBtn, true);
        if (NextLevelBtn) UIEffector::ZoomInElement(NextLevelBtn, 0.5f, Ease::OutBack);
        return;
    }
    Show(NoThanksBtn, true);
    // Active but scaled to nothing, so the decline cannot be seen until the delayed zoom below
    // brings it in, two seconds after the offer starts to appear.
    SetScale(NoThanksBtn, {0, 0, 0});
    Show(NextLevelBtn, false);
    engine::Node* noThanks = NoThanksBtn;
    engine::TweenManager::Of(GetWorld())
        .NewSequence()
        .AppendInterval(2.0f)
        .OnComplete([noThanks] {
            if (noThanks) UIEffector::ZoomInElement(noThanks, 0.5f, Ease::OutBack);
        })
        .SetTarget(this);
    engine::Node* offer = nullptr;
    // Readiness is asked again instead of relying on what RVCheck last showed, because the button
    // that zooms in must be the one that is visible.
    if (KorvoRewardedAds::IsReady(GetWorld())) {
        Show(CoinsRVBtn, true);
        Show(NotACoinsRVBtn, false);
        offer = CoinsRVBtn;
    } else {
        Show(CoinsRVBtn, false);
        Show(NotACoinsRVBtn, true);
        offer = NotACoinsRVBtn;
    }
    // The pulse waits for the zoom to end, since both animate the scale of the same node.
    if (offer) UIEffector::ZoomInElement(offer, 0.5f, Ease::OutBack).OnComplete([this] { CoinsRVBtnsAnimation(); });
}

// Pulses both offer buttons although only one is visible, so when RVCheck swaps them the other is
// already moving. The old tweens are killed and the scale reset first, so that pulses do not pile
// up on one node.
void CompleteLevelScreen::CoinsRVBtnsAnimation() {
    CoinsRVBtnTweener.Kill(false);
    NotACoinsRVBtnTweener.Kill(false);
    SetScale(CoinsRVBtn, {1, 1, 0});
    SetScale(NotACoinsRVBtn, {1, 1, 0});
    // Swings between 1 and 1.1, one second each way, with no end of its own: a click on the offer,
    // the departure or OnDisable has to kill it. A missing node gives an empty tween.
    auto pulse = [](engine::Node* n) {
        if (!n) return engine::Tween();
        return engine::tween::Scale(n, engine::Vec3(1.1f, 1.1f, 0), 1.0f)
            .SetEase(engine::Ease::Linear)
            .SetLoops(-1, engine::LoopType::Yoyo);
    };
    CoinsRVBtnTweener = pulse(CoinsRVBtn);
    NotACoinsRVBtnTweener = pulse(NotACoinsRVBtn);
}

void CompleteLevelScreen::NotAvailableCoinsBtnClick() {
    // The timer of an earlier press is ended before the nodes are switched, so a repeated press
    // shows the notice for a full second again instead of being cut short by the old timer.
    notAvaliableSequence.Kill(true);
    Show(NotACoinsRVContent, false);
    Show(NotACoinsRVText, true);
    engine::Node* content = NotACoinsRVContent;
    engine::Node* notice = NotACoinsRVText;
    notAvaliableSequence = engine::TweenManager::Of(GetWorld()).NewSequence();
    notAvaliableSequence.AppendInterval(1.0f).OnComplete([content, notice] {
        Show(content, true);
        Show(notice, false);
    });
    notAvaliableSequence.SetTarget(this);
}

void CompleteLevelScreen::CoinsRVBtnClick() {
    if (coinsRVBtnLock) return;
    // Both locks are taken before the video is requested, because the kit may answer from inside
    // Show. The first makes OnClickNextLevel ignore presses, the second stops another click here
    // and keeps RVCheck from showing the buttons again.
    nextButtonLock = true;
    coinsRVBtnLock = true;
    CoinsRVBtnTweener.Kill(false);
    NotACoinsRVBtnTweener.Kill(false);
    if (auto* am = AudioManager::instance(GetWorld())) am->PlayButtonClick();
    Show(CoinsRVBtn, false);
    Show(NotACoinsRVBtn, false);
    Show(NoThanksBtn, false);
    GameManager* gm = GameManager::instance(GetWorld());
    if (gm) gm->SendRVClicked(kPlacement);
    // The answer can come long after the request, when the screen may be gone. The weak token is
    // tested before anything is read through `this`.
    std::weak_ptr<void> alive = Life();
    KorvoRewardedAds::Show(GetWorld(), kPlacement, [this, alive](bool shouldReward) {
        if (alive.expired()) return;
        if (!shouldReward) {
            ShowNextBtn();
            return;
        }
        if (GameManager* g = GameManager::instance(GetWorld())) g->SendRVWatched(kPlacement);
        NextLevel(true);
    });
}

// Serves both the next button and the decline, so either one leaves with the base reward.
void CompleteLevelScreen::OnClickNextLevel() {
    if (nextButtonLock) return;
    if (auto* am = AudioManager::instance(GetWorld())) am->PlayButtonClick();
    NextLevel(false);
}

void CompleteLevelScreen::NextLevel(bool withCoinsRV) {
    // One departure per showing: a second would pay twice and skip a level.
    if (departureStarted) return;
    // The flag bars a second departure and, in ShowNextBtn, the return of the buttons; the locks
    // silence clicks and readiness changes while the animation plays.
    departureStarted = true;
    nextButtonLock = true;
    coinsRVBtnLock = true;
    Show(NextLevelBtn, false);
    Show(NoThanksBtn, false);
    Show(CoinsRVBtn, false);
    Show(NotACoinsRVBtn, false);
    CoinsRVBtnTweener.Kill(false);
    NotACoinsRVBtnTweener.Kill(false);

    GemAnimation(withCoinsRV);
    int completeGems = withCoinsRV ? kVideoGems : kBaseGems;

    // The base reward was credited and saved with the won level; a taken video offer adds the
    // rest now, saved at once, so a kill during the animation loses nothing. The count-up only
    // shows the whole reward.
    GameManager* gm = GameManager::instance(GetWorld());
    // With example numbers: a counter of 130 that includes 10 banked gems gives `before` = 120. If
    // the video reward were 30, the missing 20 are collected and the display runs from 120 to 150.
    // Without a video and with the base reward already banked, nothing is added and it runs from
    // 120 to 130.
    const int banked = gm ? gm->LevelGemsBanked() : 0;
    const int before = gm ? gm->GemCounter - banked : 0;
    if (gm && completeGems > banked) {
        gm->GemCollect(completeGems - banked);
        // Saved with the next level's number, because the game manager itself only moves on when
        // the departure sequence completes.
        gm->SaveData(gm->CurrentLevel + 1);
    }
    SetGems(before);
    // Read after the collection above, so the count-up ends on the real balance.
    const int target = gm ? gm->GemCounter : before;
    // Shared by the tween's getter and setter, which outlive this function.
    auto shown = std::make_shared<int>(before);
    auto& tm = engine::TweenManager::Of(GetWorld());
    engine::Sequence departure = tm.NewSequence();
    // Starts as the gems land: they wait 0.5 s and fly for 0.6 s, which makes 1.1. The count takes
    // another 0.5 s, so the game manager is called about 1.6 s after the press.
    departure.Insert(1.1f, tm.To([shown] { return *shown; },
                                 [this, shown](const int& v) {
                                     *shown = v;
                                     SetGems(v);
                                 },
                                 target, 0.5f));
    // Holds the world and not the screen, and looks the manager up again when the time comes.
    departure.OnComplete([&world = GetWorld()] {
        if (GameManager* g = GameManager::instance(world)) g->NextLevel();
    });
    departure.SetTarget(this);
}

// Purely visual: the reward is paid in NextLevel, so a missing template costs only the flying
// gems, and the count-up still runs.
void CompleteLevelScreen::GemAnimation(bool withCoinsRV) {
    int coinsNum = withCoinsRV ? kFlyingGemsWithVideo : kFlyingGems;
    if (!GemTemplate) return;
    // Created at the first departure and kept, so later showings reuse its gems.
    if (!gemPool) gemPool = std::make_unique<engine::ObjectPool>(GetWorld(), "CompleteLevelGems", GemTemplate);
    std::vector<engine::Node*> spawned;
    engine::Random& rnd = GetWorld().GetLooksRandom();
    for (int i = 0; i < coinsNum; ++i) {
        engine::Node* gem = gemPool->Take({0, 0, 0}, engine::Quat(1, 0, 0, 0), GetNode());
        // The pool may give nothing; the flight then goes on with fewer gems.
        if (!gem) continue;
        float x = rnd.Range(-200.0f, 200.0f);
        float y = rnd.Range(-200.0f, 200.0f);
        if (auto* rt = gem->GetComponent<engine::RectTransform>()) rt->SetAnchoredPosition({x, y});
        // `spawned` belongs to this flight and is copied into its callbacks, while `gems` lists
        // whatever is still out, for ReturnGems.
        spawned.push_back(gem);
        gems.push_back(gem);
    }
    engine::Image* target = GemImage;
    engine::Sequence flight = engine::TweenManager::Of(GetWorld()).NewSequence();
    flight.AppendInterval(0.5f);
    // The target's position is read when the flight begins, not when the gems appear. Gems
    // switched off in the meantime are left where they are.
    flight.AppendCallback([spawned, target] {
        if (!target) return;
        engine::Vec3 to = target->GetNode()->Position();
        for (engine::Node* g : spawned)
            if (g->ActiveInTree()) engine::tween::Move(g, to, 0.6f).SetEase(engine::Ease::OutCubic);
    });
    // Slightly longer than the 0.6 s move, so the gems rest on the counter for about 0.1 s before
    // they vanish.
    flight.AppendInterval(0.7f);
    flight.AppendCallback([this, spawned] {
        for (engine::Node* g : spawned) {
            // ReturnGems may have been here first, so only gems still taken are given back.
            if (gemPool && gemPool->IsTaken(g)) gemPool->Return(g);
            std::erase(gems, g);
        }
    });
    flight.SetTarget(this);
}

void CompleteLevelScreen::ReturnGems() {
    if (gemPool)
        for (engine::Node* g : gems)
            if (gemPool->IsTaken(g)) gemPool->Return(g);
    gems.clear();
}

// ---- Layout ----

namespace {
using engine::Vec2;

// Anchors a rect to a point of its parent (0.5, 1: top centre) and places it there.
void Anchor(engine::RectTransform* rt, Vec2 anchor, Vec2 pos) {
    // Both anchors on one point keep the rect at its own size instead of stretching it with the
    // parent.
    rt->SetAnchors(anchor, anchor);
    rt->SetAnchoredPosition(pos);
}
engine::RectTransform* RectOf(engine::Component* c) { return c->GetNode()->GetComponent<engine::RectTransform>(); }

// A white play mark in a rounded frame, the sign of a video offer.
std::vector<uint8_t> VideoIconPixels(int size) {
    const size_t n = static_cast<size_t>(size);
    const float side = static_cast<float>(size);
    // Four bytes per pixel, all zero at first, so whatever the shapes do not cover stays
    // transparent.
    std::vector<uint8_t> px(n * n * 4, 0);
    // For a size of 64 the centre is 32, the outer radius 29.44 and the ring 4.48 wide, so the
    // frame covers distances from 24.96 to 29.44.
    float c = side * 0.5f, r = side * 0.46f, ring = side * 0.07f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Half a pixel is added to measure from pixel centres, which keeps the icon symmetric.
            float fx = static_cast<float>(x) + 0.5f - c, fy = static_cast<float>(y) + 0.5f - c;
            float d = std::sqrt(fx * fx + fy * fy);
            bool onRing = d <= r && d >= r - ring;
            // Triangle pointing right: x from -0.2 to +0.3 of the size, narrowing to the tip.
            float tx = fx / side, ty = std::abs(fy) / side;
            // As fractions of the size, the left edge at -0.16 has a half height of 0.4 * 0.58 =
            // 0.232, shrinking to 0 at the tip at 0.24.
            bool inTri = tx >= -0.16f && tx <= 0.24f && ty <= (0.24f - tx) * 0.58f;
            if (onRing || inTri) {
                uint8_t* p = &px[(static_cast<size_t>(y) * n + static_cast<size_t>(x)) * 4];
                p[0] = p[1] = p[2] = p[3] = 255;
            }
        }
    return px;
}

engine::Node* MakeGem(engine::World& w, engine::Node* parent) {
    engine::Image* g = engine::CreateImage(w, "FlyingGem", parent, engine::UiShape::Gem, style::kGem, {0, 0}, {64, 64});
    // Gems fly over the screen, so they must not catch presses meant for what lies below them.
    g->SetRaycastTarget(false);
    return g->GetNode();
}

// One leader board row: background, place, (hidden) flag, nickname, score. Narrow enough that
// the player's row, enlarged during the climb, stays inside the card.
engine::Node* MakeRow(engine::World& w, engine::Node* parent) {
    engine::Image* bg = engine::CreateImage(w, "Row", parent, engine::UiShape::RoundedRect, style::kPanelLight, {0, 0},
                                            {LeaderBoardView::kRowWidth, 70});
    bg->SetCornerRadius(22);
    bg->SetRaycastTarget(false);
    engine::Node* n = bg->GetNode();
    auto* item = n->AddComponent<LeaderBoardItem>();
    // The columns sit side by side around the row's centre: place from -300 to -120, flag -119 to
    // -77, nickname -72 to 158, score 160 to 300. Widening one means moving its neighbours.
    item->PositionText = style::Label(w, "Position", n, "#0", 38, {-210, 0}, {180, 70});
    item->PositionText->SetAlignment(engine::TextAlign::MiddleLeft);
    item->Flag = engine::CreateImage(w, "Flag", n, engine::UiShape::RoundedRect, style::kWhite, {-98, 0}, {42, 28});
    item->Flag->SetCornerRadius(4);
    item->Flag->SetRaycastTarget(false);
    item->Nickname = style::Label(w, "Nickname", n, "", 38, {43, 0}, {230, 70});
    item->Nickname->SetAlignment(engine::TextAlign::MiddleLeft);
    item->Score = style::Label(w, "Score", n, "", 38, {230, 0}, {140, 70}, style::kGold);
    item->Score->SetAlignment(engine::TextAlign::MiddleRight);
    return n;
}
} // namespace

// Creates the nodes and hands them to the component's fields, which the methods above work on. The
// button callbacks keep a plain pointer to the component; the buttons are children of the same
// root and go with it.
CompleteLevelScreen* BuildCompleteLevelScreen(engine::World& w, engine::Node* screensRoot) {
    using engine::UiShape;
    engine::Node* root = screens::ScreenRoot(w, screensRoot, "CompleteLevelScreen");
    // The root is inactive, so nothing of the screen runs before the fields are filled.
    auto* s = root->AddComponent<CompleteLevelScreen>();

    // Shade over the level; it also keeps presses from the maze.
    auto* shade =
        engine::CreateImage(w, "Shade", root, UiShape::Rect, {0.05f, 0.03f, 0.10f, 0.75f}, {0, 0}, {100, 100});
    RectOf(shade)->Stretch();

    // Gem counter, top right.
    auto* gemPlate = engine::CreateImage(w, "GemPlate", root, UiShape::RoundedRect, style::kPanel, {0, 0}, {300, 96});
    gemPlate->SetCornerRadius(48);
    Anchor(RectOf(gemPlate), {1, 1}, {-190, -90});
    s->GemImage = engine::CreateImage(w, "GemImage", gemPlate->GetNode(), UiShape::Gem, style::kGem, {-100, 0}, {78, 78});
    s->GemImage->SetRaycastTarget(false);
    s->GemCounter = style::Label(w, "GemCounter", gemPlate->GetNode(), "0", 56, {40, 0}, {190, 90});
    s->GemCounter->SetAlignment(engine::TextAlign::MiddleLeft);

    // Title banner.
    auto* bannerBg = engine::CreateImage(w, "CompleteLevelBG", root, UiShape::RoundedRect, style::kBlue, {0, 0}, {860, 250});
    bannerBg->SetCornerRadius(70);
    Anchor(RectOf(bannerBg), {0.5f, 1}, {0, -330});
    s->CompleteLevelBG = bannerBg->GetNode();
    // A child of the root and not of the background, although both sit in the same place: each is
    // unfolded by its own tween, and nesting would multiply the two scales.
    s->CompleteLevelText = style::Label(w, "CompleteLevelText", root, Tr(w, "complete.title", "1"), 92, {0, 0}, {820, 230});
    s->CompleteLevelText->SetShadow({0, 0, 0, 0.35f}, {0, -6});
    Anchor(RectOf(s->CompleteLevelText), {0.5f, 1}, {0, -330});

    // Stars: empty outlines with the filled ones over them; the middle one higher and larger.
    const Vec2 starPos[3] = {{-210, -600}, {0, -575}, {210, -600}};
    const float starSize[3] = {150, 190, 150};
    engine::Node* filled[3] = {};
    for (int i = 0; i < 3; ++i) {
        auto* empty = engine::CreateImage(w, "EmptyStar" + std::to_string(i + 1), root, UiShape::Star,
                                          {0.09f, 0.06f, 0.17f, 0.85f}, {0, 0}, {starSize[i], starSize[i]});
        empty->SetRaycastTarget(false);
        Anchor(RectOf(empty), {0.5f, 1}, starPos[i]);
        // Hangs on its outline, so OnEnable can switch it off and leave the empty star visible. At
        // 0.9 of the size, a 150 outline holds a 135 star.
        auto* star = engine::CreateImage(w, "FilledStar" + std::to_string(i + 1), empty->GetNode(), UiShape::Star,
                                         style::kGold, {0, 0}, {starSize[i] * 0.9f, starSize[i] * 0.9f});
        star->SetRaycastTarget(false);
        filled[i] = star->GetNode();
    }
    s->FilledStar1 = filled[0];
    s->FilledStar2 = filled[1];
    s->FilledStar3 = filled[2];

    // Scores.
    auto* scoreCaption = style::TrLabel(w, "ScoreCaption", root, "complete.score", style::kSmallSize, {0, 0}, {400, 50});
    Anchor(RectOf(scoreCaption), {0.5f, 1}, {-220, -735});
    s->Score = style::Label(w, "Score", root, "0", 68, {0, 0}, {400, 80});
    Anchor(RectOf(s->Score), {0.5f, 1}, {-220, -795});
    auto* bestCaption = style::TrLabel(w, "BestScoreCaption", root, "complete.best", style::kSmallSize, {0, 0}, {400, 50});
    Anchor(RectOf(bestCaption), {0.5f, 1}, {220, -735});
    s->BestScore = style::Label(w, "BestScore", root, "0", 68, {0, 0}, {400, 80}, style::kGold);
    Anchor(RectOf(s->BestScore), {0.5f, 1}, {220, -795});

    // Leader board card: a clipped window of six rows; the player's row is lifted into the card
    // while the rows scroll under it.
    auto* card = engine::CreateImage(w, "LeaderBoard", root, UiShape::RoundedRect, style::kPanel, {0, -150}, {860, 580});
    card->SetCornerRadius(40);
    style::TrLabel(w, "LeaderBoardTitle", card->GetNode(), "complete.board", 48, {0, 245}, {600, 70}, style::kGold);
    // An odd number of whole rows around the player's, between the title and the card's foot: an
    // even count put the outer rows on the window's edges, half cut.
    auto* window = engine::CreateRect(w, "Window", card->GetNode(), {0, -40},
                                      {800, LeaderBoardView::kWindowRows * LeaderBoardView::kRowHeight});
    window->SetClipChildren(true);
    auto* content1 = engine::CreateRect(w, "Content1", window->GetNode(), {0, 0}, {800, LeaderBoardView::kRowHeight});
    auto* content2 = engine::CreateRect(w, "Content2", window->GetNode(), {0, 0}, {800, LeaderBoardView::kRowHeight});
    auto* board = card->GetNode()->AddComponent<LeaderBoardView>();
    board->Content1 = content1;
    board->Content2 = content2;
    board->ItemTemplate = MakeRow;

    // Bottom: the video offer (or its grey stand-in), the decline and the plain next button.
    const Vec2 offerPos = kOfferPos, declinePos = kDeclinePos;
    auto* rv = style::ButtonWithLabel(w, "CoinsRVBtn", root, "", {0, 0}, style::kWideButton, style::kOrange,
                                      [s] { s->CoinsRVBtnClick(); });
    Anchor(RectOf(rv), {0.5f, 0}, offerPos);
    // Icon and label are centred as a pair: the icon spans -215 to -125 and the label -125 to 215.
    auto* rvIcon = engine::CreateImage(w, "VideoIcon", rv->GetNode(), UiShape::Rect, style::kWhite, {-170, 0}, {90, 90});
    rvIcon->SetPixels(64, 64, VideoIconPixels(64));
    rvIcon->SetRaycastTarget(false);
    style::TrLabel(w, "Label", rv->GetNode(), "complete.claim_x3", style::kButtonSize, {45, 0}, {340, 150});
    s->CoinsRVBtn = rv->GetNode();

    auto* notRv = style::ButtonWithLabel(w, "NotACoinsRVBtn", root, "", {0, 0}, style::kWideButton, style::kGrey,
                                         [s] { s->NotAvailableCoinsBtnClick(); });
    Anchor(RectOf(notRv), {0.5f, 0}, offerPos);
    // Icon and label get a parent of their own, so that NotAvailableCoinsBtnClick can swap both
    // for the notice while the grey button itself stays.
    auto* notContent = engine::CreateRect(w, "NotACoinsRVContent", notRv->GetNode(), {0, 0}, style::kWideButton);
    auto* notIcon =
        engine::CreateImage(w, "VideoIcon", notContent->GetNode(), UiShape::Rect, style::kWhite, {-170, 0}, {90, 90});
    notIcon->SetPixels(64, 64, VideoIconPixels(64));
    notIcon->SetRaycastTarget(false);
    style::TrLabel(w, "Label", notContent->GetNode(), "complete.claim_x3", style::kButtonSize, {45, 0}, {340, 150});
    auto* notice = style::TrLabel(w, "NotACoinsRVText", notRv->GetNode(), "complete.no_video", style::kBodySize,
                                {0, 0}, {520, 140});
    notice->SetWrap(true);
    notice->GetNode()->SetActive(false);
    s->NotACoinsRVBtn = notRv->GetNode();
    s->NotACoinsRVContent = notContent->GetNode();
    s->NotACoinsRVText = notice->GetNode();

    auto* noThanks = engine::CreateButton(w, "NoThanksBtn", root, "", {0, 0}, {420, kDeclineHeight}, style::kClear,
                                          [s] { s->OnClickNextLevel(); });
    Anchor(RectOf(noThanks), {0.5f, 0}, declinePos);
    style::TrLabel(w, "Label", noThanks->GetNode(), "complete.no_thanks", style::kBodySize, {0, 0}, {420, kDeclineHeight},
                 {1, 1, 1, 0.85f});
    s->NoThanksBtn = noThanks->GetNode();

    auto* next = style::TrButton(w, "NextLevelBtn", root, "complete.next", {0, 0}, style::kWideButton, style::kGreen,
                                        [s] { s->OnClickNextLevel(); });
    Anchor(RectOf(next), {0.5f, 0}, offerPos);
    s->NextLevelBtn = next->GetNode();

    // Only the function is stored here; the pool made from it comes with the first GemAnimation.
    s->GemTemplate = MakeGem;

    // The nickname source; a scene singleton, kept outside the screen so it is ready at once.
    if (!NickFlagManager::instance(w)) w.CreateNode("NickFlagManager", screensRoot)->AddComponent<NickFlagManager>();

    ChangeFrontManger::Instance(w).FrontChange(root);
    return s;
}
