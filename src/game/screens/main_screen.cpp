// The main screen's behaviour: entrance, ball-buff offer, buttons, close. Its node tree is built
// in main_screen_layout.cpp.
#include "game/screens/main_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/log.h"
#include "engine/render/render_components.h"
#include "engine/tween/tween_manager.h"
#include "engine/tween/tweens.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui.h"
#include "game/balls/rotate_controller.h"
#include "game/base/ab_test_variables.h"
#include "game/base/audio_manager.h"
#include "game/base/game_storage.h"
#include "game/base/haptic_manager.h"
#include "game/flow/game_manager.h"
#include "game/flow/strings.h"
#include "game/host/ad_control.h"
#include "game/host/umeng_dis_mgr.h"
#include "game/level/level.h"
#include "game/level/level_builder.h"
#include "game/level/level_manager.h"
#include "game/level/level_template.h"
#include "game/publisher/publisher_kit.h"
#include "game/screens/screen_builder.h"
#include "game/screens/screen_style.h"
#include "game/screens/settings_screens.h"
#include "game/screens/shop_screen.h"
#include "game/ui/background_controller.h"
#include "game/ui/change_front_manger.h"
#include "game/ui/ui_effector.h"
#include "game/ui/ui_utils.h"

using engine::Color;
using engine::Ease;
using engine::Node;
using engine::Vec2;
using engine::Vec3;

namespace {

// Null for a missing node as well as for a node without a RectTransform, so the helpers built on
// it can be called with layout fields that were not set.
engine::RectTransform* RectOf(Node* n) { return n ? n->GetComponent<engine::RectTransform>() : nullptr; }

// Falls back to (0, 0) when there is nothing to read. SetAnchored skips such elements too, so the
// fallback is not written to a missing element.
Vec2 AnchoredOf(Node* n) {
    engine::RectTransform* rt = RectOf(n);
    return rt ? rt->AnchoredPosition() : Vec2(0, 0);
}

void SetAnchored(Node* n, const Vec2& p) {
    if (engine::RectTransform* rt = RectOf(n)) rt->SetAnchoredPosition(p);
}

void Show(Node* n, bool on) {
    if (n) n->SetActive(on);
}

// Reads the node's own active flag, the one Show writes, and counts a missing node as hidden.
bool Shown(Node* n) { return n && n->ActiveSelf(); }

void PlayClick(engine::World& world) {
    if (AudioManager* am = AudioManager::instance(world)) am->PlayButtonClick();
}

// Without an ABTestVariables instance the default member value of ABTestFlags decides.
bool HasNoRV(engine::World& world) {
    ABTestVariables* ab = ABTestVariables::instance(world);
    return ab ? ab->HasNoRV() : ABTestFlags{}.hasNoRV;
}

// Null without a level manager or a current level, and also when the level has no controller, so
// callers have to test the result.
RotateController* MazeController(engine::World& world) {
    LevelManager* lm = LevelManager::instance(world);
    return lm && lm->CurrentLevel ? lm->CurrentLevel->Controller : nullptr;
}

// Effects of a missing element come back empty; a sequence is better off without them.
void Put(engine::Sequence& seq, const engine::Tween& t) {
    // All tweens are inserted at time 0, so the elements of one sequence animate side by side and
    // the longest one sets its duration.
    if (t) seq.Insert(0, t);
}

} // namespace

// Records the resting positions, colours and scale as the layout left them. OnEnable puts them
// back after a Close, so they have to be read before the first animation moves or fades anything.
void MainScreen::Awake() {
    defaultGameTitlePos = AnchoredOf(GameTitle);
    defaultShopBtnPos = AnchoredOf(ShopBtn);
    defaultYszcPos = AnchoredOf(yszcBtn ? yszcBtn->GetNode() : nullptr);
    if (GameTitle) {
        if (auto* t = GameTitle->GetComponent<engine::Text>()) defaultGameTitleColor = t->GetColor();
        defaultTitleScale_ = GameTitle->LocalScale();
        // The colour of each graphic is kept beside a raw pointer to it. Graphics under the title
        // must therefore live as long as this screen can still be enabled, because OnEnable writes
        // through these pointers.
        for (engine::Graphic* g : GameTitle->GetComponentsInChildren<engine::Graphic>(true))
            titleGraphics_.emplace_back(g, g->GetColor());
    }
    if (GemsCounterText) defaultGameCounterText = GemsCounterText->GetColor();
    ChangeFrontManger::Instance(GetWorld()).FrontChange(GetNode());
}

void MainScreen::Start() {
    // The listeners here hold the world and not this screen; they look the managers up again at
    // each click, so a manager that is gone is simply skipped.
    if (UserInfoBtn)
        UserInfoBtn->AddListener([&world = GetWorld()] {
            PlayClick(world);
            GameManager* gm = GameManager::instance(world);
            if (gm && gm->userInfoScreen) gm->userInfoScreen->GetNode()->SetActive(true);
        });
    if (yszcBtn)
        yszcBtn->AddListener([&world = GetWorld()] {
            PlayClick(world);
            AdControl::Instance(world).ShowProtocol();
        });
    UmengDisMgr::Instance(GetWorld()).CountOnPeoples("new02");
}

// Turns a raw storage message into a translated notice by looking for key words, first match wins.
// "unable to open database file" gives main.save_dir, "disk is full" gives main.save_full, and a
// message with none of the words falls to main.save_file. The search is case-sensitive;
// "ermission" is cut short to match both "Permission" and "permission". The translated reason is
// then passed as the argument of main.save_error. An empty problem gives an empty notice, which
// hides the label in OnEnable.
std::string SaveNoticeText(engine::World& world, const std::string& problem) {
    if (problem.empty()) return {};
    auto has = [&](const char* w) { return problem.find(w) != std::string::npos; };
    const char* why = has("full") ? "main.save_full"
                      : has("readonly") || has("read-only") || has("unable to open") || has("ermission")
                          ? "main.save_dir"
                          : "main.save_file";
    return Tr(world, "main.save_error", Tr(world, why));
}

// Returns the screen to its resting look, clears the click locks, builds the entrance and then
// sets up the ball-buff offer. The restoring has to come before the entrance tweens are created,
// because an earlier Close may have left elements moved, shrunk or faded out.
void MainScreen::OnEnable() {
    if (SaveNotice) {
        const std::string notice = SaveNoticeText(GetWorld(), GameStorage::Get(GetWorld()).SaveProblem());
        SaveNotice->SetText(notice);
        SaveNotice->GetNode()->SetActive(!notice.empty());
    }
    ShowBossGoal();
    SetAnchored(GameTitle, defaultGameTitlePos);
    SetAnchored(ShopBtn, defaultShopBtnPos);
    if (yszcBtn) SetAnchored(yszcBtn->GetNode(), defaultYszcPos);
    // The close fades and shrinks the whole title, and the title has no entrance of its own.
    if (GameTitle) GameTitle->SetLocalScale(defaultTitleScale_);
    for (auto& [g, c] : titleGraphics_) g->SetColor(c);
    if (auto* t = GameTitle ? GameTitle->GetComponent<engine::Text>() : nullptr) t->SetColor(defaultGameTitleColor);
    if (GemsCounterText) GemsCounterText->SetColor(defaultGameCounterText);
    if (GemsCounterImg) GemsCounterImg->SetColor({1, 1, 1, 1});

    // StartPlayClick sets all three locks and BallBuffOnClick sets the middle one. Clearing them
    // here is what makes the offer available again on the next visit. The middle lock must be open
    // before RVCheck is called below, or that call would return without showing anything.
    settingsBtnLock = false;
    oneBallBuffStarsBtnLock = false;
    shopBtnLock = false;
    if (PlayArea) PlayArea->SetEnabled(true);

    mainScreenSequence.Kill(true);
    mainScreenSequence = engine::TweenManager::Of(GetWorld()).NewSequence();
    mainScreenSequence.SetTarget(this);
    if (SettingBtn) Put(mainScreenSequence, UIEffector::ZoomInElement(SettingBtn, 0.3f, Ease::OutBack));
    if (GemsCounterText) Put(mainScreenSequence, UIEffector::FadeInText(GemsCounterText, 0.3f, Ease::OutQuad));
    if (GemsCounterImg) Put(mainScreenSequence, UIEffector::FadeInImage(GemsCounterImg, 0.3f, Ease::OutQuad));
    if (ShopBtn) Put(mainScreenSequence, UIEffector::SlideInRightElement(ShopBtn, 250, 0.5f, Ease::OutBack));
    if (yszcBtn) Put(mainScreenSequence, UIEffector::SlideInLeftElement(yszcBtn->GetNode(), 80, 0.5f, Ease::OutBack));
    if (UserInfoBtn) Put(mainScreenSequence, UIEffector::ZoomInElement(UserInfoBtn->GetNode(), 0.3f, Ease::OutBack));

    Show(SoundOffBtn, false);
    Show(SoundOnBtn, false);
    Show(HapticOffBtn, false);
    Show(HapticOnBtn, false);

    UpdateCounter();
    Show(BallBuff, false);
    // Everything below concerns the rewarded offer only. With the flag set no handler is
    // registered and no pulse starts, so any step that every visit needs belongs above this line.
    if (HasNoRV(GetWorld())) return;

    // Drops a handler left from an earlier enabling, so that at most one is registered through
    // this screen. The kit is remembered together with the id because Unsubscribe compares it with
    // the current one.
    Unsubscribe();
    readyKit_ = &PublisherKit::Current(GetWorld());
    readyHandler_ = KorvoRewardedAds::AddReadyHandler(GetWorld(), [this](bool ready) { RVCheck(ready); });
    // Applies the present readiness at once instead of waiting for the handler's first call.
    RVCheck(KorvoRewardedAds::IsReady(GetWorld()));

    // Grows the node from 1 to 1.1 in one second and back in the next, without end. Such a tween
    // does not finish by itself, so both OnDisable and Close kill it. A missing node gives an
    // empty tween.
    auto pulse = [](Node* n) {
        if (!n) return engine::Tween();
        n->SetLocalScale({1, 1, 0});
        engine::Tween t = engine::tween::Scale(n, Vec3(1.1f, 1.1f, 0), 1.0f);
        t.SetEase(Ease::Linear).SetLoops(-1, engine::LoopType::Yoyo);
        return t;
    };
    BallBuffTweener = pulse(BallBuff);
    NotAvailableBallBuffBtnTweener = pulse(NotAvailableBallBuffBtn);
}

// The settings and not-available callbacks and the ready handler capture this screen, so they are
// stopped here and do not act on a disabled screen.
void MainScreen::OnDisable() {
    mainScreenSequence.Kill(true);
    settingsSequence.Kill(false);
    notAvaliableSequence.Kill(false);
    BallBuffTweener.Kill(false);
    NotAvailableBallBuffBtnTweener.Kill(false);
    Unsubscribe();
}

void MainScreen::OnDestroy() { Unsubscribe(); }

void MainScreen::Unsubscribe() {
    // Only the kit that handed out the id knows it; a kit installed since has none of ours.
    if (readyHandler_ && readyKit_ == &PublisherKit::Current(GetWorld()))
        KorvoRewardedAds::RemoveReadyHandler(GetWorld(), readyHandler_);
    // Clearing the id turns a repeated call into a no-op, which matters because OnEnable,
    // OnDisable and OnDestroy all call this.
    readyHandler_ = 0;
    readyKit_ = nullptr;
}

// Shows or hides the offer as readiness changes. The impression is sent only on the step from not
// ready to ready: the reports ready, ready, not ready, ready send two. Once the lock is set the
// method does nothing, so a late report cannot bring back a button that was used or that Close has
// hidden.
void MainScreen::RVCheck(bool isRvReady) {
    if (oneBallBuffStarsBtnLock) return;
    if (isRvReady) {
        Show(BallBuff, !HasNoRV(GetWorld()));
        Show(NotAvailableBallBuffBtn, false);
        if (!ballBuffRVButtonActive) {
            ballBuffRVButtonActive = true;
            if (GameManager* gm = GameManager::instance(GetWorld())) gm->SendRVImpression(kPlacement);
        }
    } else {
        ballBuffRVButtonActive = false;
        Show(BallBuff, false);
        Show(NotAvailableBallBuffBtn, false);
    }
}

void MainScreen::BallBuffOnClick() {
    if (oneBallBuffStarsBtnLock) return;
    // Stays set: one offer per visit, rewarded or not.
    oneBallBuffStarsBtnLock = true;
    PlayClick(GetWorld());
    Show(BallBuff, false);
    Show(NotAvailableBallBuffBtn, false);
    if (GameManager* gm = GameManager::instance(GetWorld())) gm->SendRVClicked(kPlacement);
    // The callback holds the world rather than this screen, since the screen may be gone by the
    // time the ad ends. Watched is reported and the buff created only when a reward is due; a
    // refused reward leaves the offer used up until the next OnEnable.
    KorvoRewardedAds::Show(GetWorld(), kPlacement, [&world = GetWorld()](bool shouldReward) {
        if (!shouldReward) return;
        if (GameManager* gm = GameManager::instance(world)) gm->SendRVWatched(kPlacement);
        if (LevelManager* lm = LevelManager::instance(world)) lm->CreateOneBallBuff();
    });
}

void MainScreen::OnClickSetting() {
    if (settingsBtnLock) return;
    settingsSequence.Kill(true);
    GameManager* gm = GameManager::instance(GetWorld());
    if (gm && gm->settingsScreen) gm->settingsScreen->GetNode()->SetActive(true);
    PlayClick(GetWorld());
    // The timer holds only the world and its handle is not kept, so the ad request still goes out
    // if this screen is closed within the second.
    GetWorld().GetTimers().After(1.0, [&world = GetWorld()] {
        AdControl::Instance(world).ShowIntAd("game_sz", [] {}, nullptr);
        engine::Log::Info("延迟一秒弹设置插屏");
    });
}

void MainScreen::ShopOnClick() {
    if (shopBtnLock) return;
    PlayClick(GetWorld());
    GameManager* gm = GameManager::instance(GetWorld());
    if (gm && gm->shopScreen) gm->shopScreen->GetNode()->SetActive(true);
    // Switches off the controller component while its node stays active. StartPlayClick works on
    // the node's active flag instead, so the two calls do not undo each other.
    if (RotateController* c = MazeController(GetWorld())) c->SetEnabled(false);
    GetWorld().GetTimers().After(1.0, [&world = GetWorld()] {
        AdControl::Instance(world).ShowIntAd("game_sd", [] {}, nullptr);
        engine::Log::Info("延迟一秒弹商店插屏");
    });
}

// Does nothing without a game manager or once the game has started, so a second tap cannot start
// play twice. The locks are set before StartPlay, which keeps settings, shop and ball buff from
// reacting while the screen goes away.
void MainScreen::StartPlayClick() {
    GameManager* gm = GameManager::instance(GetWorld());
    if (!gm || gm->GameStarted) return;
    settingsBtnLock = true;
    oneBallBuffStarsBtnLock = true;
    shopBtnLock = true;
    if (RotateController* c = MazeController(GetWorld())) c->GetNode()->SetActive(true);
    gm->StartPlay();
}

// Plays the exit of all present elements in parallel and calls back when it ends. The sequence is
// padded to at least 0.5 s: if only the 0.3 s zooms are present, 0.2 s is appended, and with no
// elements at all the full 0.5 s. An empty callback is allowed.
void MainScreen::Close(CloseCallback callback) {
    // Play has started: a drag made while the screen fades out belongs to the maze.
    if (PlayArea) PlayArea->SetEnabled(false);
    mainScreenSequence.Kill(true);
    mainScreenSequence = engine::TweenManager::Of(GetWorld()).NewSequence();
    mainScreenSequence.SetTarget(this);
    if (GameTitle) {
        Put(mainScreenSequence, UIEffector::FadeOutElement(GameTitle, 0.5f, Ease::OutQuad));
    }
    if (GemsCounterText) Put(mainScreenSequence, UIEffector::FadeOutText(GemsCounterText, 0.5f, Ease::OutQuad));
    if (GemsCounterImg) Put(mainScreenSequence, UIEffector::FadeOutImage(GemsCounterImg, 0.5f, Ease::OutQuad));
    if (GameTitle) {
        Put(mainScreenSequence, UIEffector::SlideOutUpElement(GameTitle, 50, 0.5f, Ease::InBack));
        Put(mainScreenSequence, UIEffector::ZoomOutElement(GameTitle, 0.5f, Ease::InBack));
    }
    if (SettingBtn) Put(mainScreenSequence, UIEffector::ZoomOutElement(SettingBtn, 0.3f, Ease::InBack));
    if (ShopBtn) Put(mainScreenSequence, UIEffector::SlideOutLeftElement(ShopBtn, 158, 0.5f, Ease::InBack));
    if (UserInfoBtn) Put(mainScreenSequence, UIEffector::ZoomOutElement(UserInfoBtn->GetNode(), 0.3f, Ease::InBack));
    if (yszcBtn) Put(mainScreenSequence, UIEffector::SlideOutRightElement(yszcBtn->GetNode(), 80, 0.5f, Ease::InBack));
    // The game manager's callback switches screens only once the animation has played.
    if (mainScreenSequence.Duration() < 0.5f) mainScreenSequence.AppendInterval(0.5f - mainScreenSequence.Duration());
    mainScreenSequence.OnComplete([callback = std::move(callback)] {
        if (callback) callback();
    });

    // The settings buttons leave through their own sequence, so the callback above does not wait
    // for them. The ball-buff buttons vanish at once, and their endless pulses are killed with
    // them.
    CloseSettingsButtons();
    Show(BallBuff, false);
    Show(NotAvailableBallBuffBtn, false);
    BallBuffTweener.Kill(false);
    NotAvailableBallBuffBtnTweener.Kill(false);
}

// Zooms out the buttons that are active and deactivates all four only at the end, since
// deactivating them earlier would cut off the animation. The zoom leaves them shrunk, which is why
// the toggles reset the scale.
void MainScreen::CloseSettingsButtons() {
    settingsSequence.Kill(true);
    settingsSequence = engine::TweenManager::Of(GetWorld()).NewSequence();
    settingsSequence.SetTarget(this);
    for (Node* b : {SoundOffBtn, SoundOnBtn, HapticOffBtn, HapticOnBtn})
        if (Shown(b)) Put(settingsSequence, UIEffector::ZoomOutElement(b, 0.3f, Ease::InBack));
    settingsSequence.OnComplete([this] {
        for (Node* b : {SoundOffBtn, SoundOnBtn, HapticOffBtn, HapticOnBtn}) Show(b, false);
    });
}

// Animates only buttons that are already active; it does not choose which of each pair to show, so
// that has to be settled before the call.
void MainScreen::OpenSettingsButtons() {
    settingsSequence.Kill(true);
    settingsSequence = engine::TweenManager::Of(GetWorld()).NewSequence();
    settingsSequence.SetTarget(this);
    for (Node* b : {SoundOffBtn, SoundOnBtn, HapticOffBtn, HapticOnBtn})
        if (Shown(b)) Put(settingsSequence, UIEffector::ZoomInElement(b, 0.3f, Ease::OutBack));
}

// Flips the setting through the game manager, then reads it back from the audio manager, so the
// buttons follow the state that really resulted. SoundOffBtn is the one visible while sound is on.
// A missing audio manager counts as off.
void MainScreen::SoundsToggle() {
    GameManager* gm = GameManager::instance(GetWorld());
    AudioManager* am = AudioManager::instance(GetWorld());
    if (gm && am) gm->SetSoundsEnable(!am->isSoundsPlay);
    bool on = am && am->isSoundsPlay;
    Show(SoundOffBtn, on);
    Show(SoundOnBtn, !on);
    if (Node* shown = on ? SoundOffBtn : SoundOnBtn) shown->SetLocalScale({1, 1, 1});
    PlayClick(GetWorld());
}

// Works like SoundsToggle, with the state read back from the haptic manager and a missing one
// counted as off.
void MainScreen::HapticToggle() {
    GameManager* gm = GameManager::instance(GetWorld());
    HapticManager* hm = HapticManager::instance(GetWorld());
    if (gm && hm) gm->SetHapticEnable(!hm->isHapticPlay);
    bool on = hm && hm->isHapticPlay;
    Show(HapticOffBtn, on);
    Show(HapticOnBtn, !on);
    if (Node* shown = on ? HapticOffBtn : HapticOnBtn) shown->SetLocalScale({1, 1, 1});
    PlayClick(GetWorld());
}

// Swaps the button's content for the text for one second. The previous run is ended before the
// swap, so whatever its callback may do is overwritten by the two lines after it, and a repeated
// tap starts the second afresh.
void MainScreen::NotAbailableBallBuffClick() {
    notAvaliableSequence.Kill(true);
    Show(NotAvailableBallBuffContent, false);
    if (NotAvailableBallBuffText) NotAvailableBallBuffText->GetNode()->SetActive(true);
    notAvaliableSequence = engine::TweenManager::Of(GetWorld()).NewSequence();
    notAvaliableSequence.SetTarget(this);
    notAvaliableSequence.AppendInterval(1.0f).OnComplete([this] {
        Show(NotAvailableBallBuffContent, true);
        if (NotAvailableBallBuffText) NotAvailableBallBuffText->GetNode()->SetActive(false);
    });
}

// Height from the bucket up to the controller's target, rounded to whole units: a target at y 2
// and a bucket at y -38.6 give 41. Zero stands for "no goal" and covers an ordinary level, a
// missing part and a bucket level with or above the target.
int MainScreen::BossBucketDepth() {
    LevelManager* lm = LevelManager::instance(GetWorld());
    Level* lv = lm ? lm->CurrentLevel : nullptr;
    if (!lm || !lm->isBossLevel || !lv || !lv->Bucket || !lv->Controller || !lv->Controller->Target) return 0;
    float depth = lv->Controller->Target->Position().y - lv->Bucket->Position().y;
    return std::max(0, static_cast<int>(std::lround(depth)));
}

// The text is remembered as well as shown. Update compares it with a fresh translation, and an
// empty one tells Update to leave the hidden goal alone, so a goal that was absent here appears
// only when this method runs again.
void MainScreen::ShowBossGoal() {
    if (!BossGoal) return;
    const int depth = BossBucketDepth();
    BossGoal->GetNode()->SetActive(depth > 0);
    bossGoalText_ = depth > 0 ? Tr(GetWorld(), "main.boss_goal", std::to_string(depth)) : std::string();
    BossGoal->SetText(bossGoalText_);
}

// Tells whether the tagline's screen rows are free of gates, multiplicators and chains. Only
// heights are compared, so a piece far to the side still counts when it shares rows with the
// tagline.
bool MainScreen::TaglineHasRoom() const {
    if (!Tagline) return false;
    LevelManager* lm = LevelManager::instance(GetWorld());
    Level* lv = lm ? lm->CurrentLevel : nullptr;
    auto* layout = lv ? lv->GetNode()->GetComponent<LevelLayout>() : nullptr;
    auto* rt = Tagline->GetNode()->GetComponent<engine::RectTransform>();
    engine::Camera* cam = engine::Camera::Main(const_cast<MainScreen*>(this)->GetWorld());
    // Without a level layout or a camera there is nothing to compare with, so the tagline may
    // show.
    if (!layout || !layout->source || !rt || !cam) return true;
    const engine::UiRect r = rt->ScreenRect();
    // Rows computed by PlaceStartHints take precedence, because the rectangle may still describe
    // the layout from before the tagline was moved.
    const float bottom = taglinePlaced_ ? taglineBottom_ : r.min.y, top = taglinePlaced_ ? taglineTop_ : r.min.y + r.size.y;
    // Projects the piece's lower and upper edge and keeps the lowest and highest screen row, so a
    // piece turned upside down is measured correctly too. For a tagline on rows 600 to 660, a
    // piece on 500 to 590 is clear and one on 590 to 610 is not; touching rows count as overlap.
    auto clear = [&](engine::Node* piece, float halfHeight) {
        float lo = 1e9f, hi = -1e9f;
        auto take = [&](const engine::Vec3& p) {
            const float y = cam->View().WorldToScreen(p).y;
            lo = std::min(lo, y);
            hi = std::max(hi, y);
        };
        take(piece->TransformPoint({0, -halfHeight, 0}));
        take(piece->TransformPoint({0, halfHeight, 0}));
        // Labels can reach beyond the box, so they widen the range: a text of size 2 adds 1.3
        // world units above and below its centre.
        for (engine::WorldText* text : piece->GetComponentsInChildren<engine::WorldText>()) {
            const engine::Vec3 at = text->GetNode()->Position(), half(0, text->Size() * 0.65f, 0);
            take(at - half);
            take(at + half);
        }
        return hi < bottom || lo > top;
    };
    const LevelTemplate& t = *layout->source;
    // Node i is paired with template entry i. Each layout list must keep the template's order and
    // must not be longer than the template's list, or the height lookup reads the wrong entry or
    // runs past the end.
    auto allClear = [&](const std::vector<engine::Node*>& nodes, auto halfOf) {
        for (size_t i = 0; i < nodes.size(); ++i)
            if (!clear(nodes[i], halfOf(i))) return false;
        return true;
    };
    return allClear(layout->multiplicators, [&](size_t i) { return t.multiplicators[i].box.size.y / 2; }) &&
           allClear(layout->divideGates, [&](size_t i) { return t.divideGates[i].box.size.y / 2; }) &&
           allClear(layout->subGates, [&](size_t i) { return t.subGates[i].box.size.y / 2; }) &&
           allClear(layout->chains, [&](size_t i) { return t.chains[i].box.size.y / 2; });
}

// Places the hint inside the bucket and the tagline above it, or leaves both at their home
// positions when there is no usable bucket or the level is a boss level. It runs every frame from
// Update, but does the work only when something it depends on has changed.
void MainScreen::PlaceStartHints() {
    if (!PlayHint) return;
    auto* hintRect = PlayHint->GetNode()->GetComponent<engine::RectTransform>();
    auto* tagRect = Tagline ? Tagline->GetNode()->GetComponent<engine::RectTransform>() : nullptr;
    engine::Canvas* canvas = GetNode()->GetComponentInParent<engine::Canvas>();
    LevelManager* lm = LevelManager::instance(GetWorld());
    Level* lv = lm ? lm->CurrentLevel : nullptr;
    auto* layout = lv ? lv->GetNode()->GetComponent<LevelLayout>() : nullptr;
    engine::Camera* cam = engine::Camera::Main(GetWorld());
    if (!hintRect || !canvas || canvas->ScaleFactor() <= 0) return;
    const bool onBucket = layout && layout->bucket && layout->source && cam && !lm->isBossLevel;

    // Holds the inputs of the placement. A new input has to be added here as well, or a change in
    // it alone will not move the hints.
    HintKey key{lv,
                onBucket ? layout->bucket->Position() : engine::Vec3{0, 0, 0},
                cam ? cam->GetNode()->Position() : engine::Vec3{0, 0, 0},
                cam ? cam->fieldOfView : 0,
                engine::Camera::ScreenSize(GetWorld()),
                engine::Camera::BottomInset(GetWorld()),
                BackgroundController::BottomInset(GetWorld()),
                PlayHint->GetText(),
                Tagline ? Tagline->GetText() : ""};
    if (key == hintKey_) return;
    hintKey_ = key;

    // Cleared first, so that an early return below leaves TaglineHasRoom with the tagline's real
    // rectangle instead of rows from an older placement.
    taglinePlaced_ = false;
    // Back to full size before measuring: the shrink formula below assumes ink measured at
    // kHintFont, and an earlier reduction would otherwise carry over.
    PlayHint->SetFontSize(kHintFont);
    const engine::Vec2 lift{0, BackgroundController::BottomInset(GetWorld())};
    hintRect->SetAnchoredPosition(kHintHome + lift);
    // The bottom inset is not added here, because the tagline's position is counted from the hint,
    // which already carries it.
    if (tagRect) tagRect->SetAnchoredPosition(kTaglineOverHint);
    if (BossGoal)
        if (auto* goalRect = BossGoal->GetNode()->GetComponent<engine::RectTransform>())
            goalRect->SetAnchoredPosition(kBossGoalHome + lift);
    if (!onBucket) return;

    // The bucket on screen, in pixels: its walls and floor are 0.8 deep, so take the nearer of the
    // front and back edges on each side.
    const engine::CameraView view = cam->View();
    const BucketTemplate& b = layout->source->bucket;
    const float hw = b.size.x * 0.5f, h = b.size.y, wall = b.wall;
    auto at = [&](float x, float y, float z) { return view.WorldToScreen(layout->bucket->TransformPoint({x, y, z})); };
    float innerLeft = -1e9f, innerRight = 1e9f, rimTop = -1e9f, floorTop = -1e9f;
    // Over both depths this keeps the narrowest opening and the highest rim and floor. If the left
    // inner wall projects to x 402 and 410, 410 is kept, so the type fits in front of either edge.
    for (float z : {-0.4f, 0.4f}) {
        innerLeft = std::max(innerLeft, at(-hw + wall, h, z).x);
        innerRight = std::min(innerRight, at(hw - wall, h, z).x);
        rimTop = std::max(rimTop, at(-hw, h, z).y);
        floorTop = std::max(floorTop, at(0, wall, z).y);
    }
    const float scale = canvas->ScaleFactor();
    // Size of the drawn text in screen pixels, with the outline on both sides. A preferred size of
    // 200 by 40 with outline 3 at scale 2 gives 412 by 92.
    auto ink = [&](engine::Text* t) {
        return (t->PreferredSize(scale) + engine::Vec2(2, 2) * static_cast<float>(t->OutlineWidth())) * scale;
    };
    // Narrow bucket: smaller type, so the hint keeps a gap to both rims.
    const float pad = 10 * scale;
    engine::Vec2 hintInk = ink(PlayHint);
    const float room = innerRight - innerLeft - 2 * pad;
    if (hintInk.x > room && hintInk.x > 0) {
        // Scales the type by the ratio of room to ink: 300 pixels of room for 400 of ink give
        // three quarters of kHintFont, rounded down. kHintMinFont is the floor, also when the room
        // is negative, so at that size the text may still be wider than the opening. The ink is
        // measured again because its height is used below.
        PlayHint->SetFontSize(std::max(kHintMinFont, std::floor(kHintFont * room / hintInk.x)));
        hintInk = ink(PlayHint);
    }
    // In the opening, above the floor; where the opening is lower than the type, on the floor.
    float centreY = 0.5f * (floorTop + rimTop);
    // With the floor at 100, pad 10 and ink 60 high, a rim at 300 leaves the centre at 200. A rim
    // at 150 offers 50 rows where 80 are needed, so the type stands on the floor with its centre
    // at 140.
    if (rimTop - floorTop < hintInk.y + 2 * pad) centreY = floorTop + pad + hintInk.y * 0.5f;
    const float centreX = 0.5f * (innerLeft + innerRight);
    // Screen pixels to the hint's anchored position (its anchor is a point of its parent).
    auto* parentRect = PlayHint->GetNode()->Parent()->GetComponent<engine::RectTransform>();
    if (!parentRect) return;
    const engine::UiRect pr = parentRect->ScreenRect();
    // For a parent starting at x 0, 1080 pixels wide, with the anchor at 0.5, the anchor point is
    // 540. A centre at x 600 and scale 2 then give an anchored x of 30.
    const engine::Vec2 anchor = pr.min + pr.size * hintRect->AnchorMin();
    const engine::Vec2 hintPos = (engine::Vec2(centreX, centreY) - anchor) / scale;
    hintRect->SetAnchoredPosition(hintPos);
    if (!tagRect) return;
    // The tagline stands on the rim, or on the hint where the hint stands taller.
    const float tagInk = ink(Tagline).y;
    const float base = std::max(rimTop, centreY + hintInk.y * 0.5f) + pad;
    // The offset is taken from the hint's centre. With the rim at 300, hint centre 200, hint ink
    // 60, pad 10, tagline ink 40 and scale 2, the base is 310 and the offset (310 + 20 - 200) / 2
    // = 65.
    tagRect->SetAnchoredPosition({0, (base + tagInk * 0.5f - centreY) / scale});
    // The rows its rectangle or its ink (whichever is taller) will cover once laid out.
    const float tagRows = std::max(tagInk, tagRect->SizeDelta().y * scale);
    // Both candidates share the same centre. In that example a rectangle 60 pixels high covers the
    // rows 300 to 360.
    taglineBottom_ = base + tagInk * 0.5f - tagRows * 0.5f;
    taglineTop_ = taglineBottom_ + tagRows;
    taglinePlaced_ = true;
}

// The hints are placed first because TaglineHasRoom reads the rows computed there. The boss goal
// is rewritten when its translation or the measured depth differs from the remembered text.
void MainScreen::Update(float) {
    PlaceStartHints();
    if (Tagline) Tagline->GetNode()->SetActive(TaglineHasRoom());
    // A language switch in the settings over this screen: the goal line follows like bound labels.
    if (BossGoal && !bossGoalText_.empty() &&
        bossGoalText_ != Tr(GetWorld(), "main.boss_goal", std::to_string(BossBucketDepth())))
        ShowBossGoal();
}

// The label is not bound to the gem count, so this has to be called again after the count changes
// while the screen is open. Without a game manager the old text stays.
void MainScreen::UpdateCounter() {
    GameManager* gm = GameManager::instance(GetWorld());
    if (GemsCounterText && gm) GemsCounterText->SetText(UIUtils::ToSI(gm->GemCounter));
}
