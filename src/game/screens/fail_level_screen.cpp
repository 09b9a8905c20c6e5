// The fail level screen: restart, or (with videos on) skip the level for a rewarded video.
#include "game/screens/fail_level_screen.h"

#include <memory>

#include "engine/tween/tweens.h"
#include "engine/ui/ui.h"
#include "game/base/ab_test_variables.h"
#include "game/base/audio_manager.h"
#include "game/flow/game_manager.h"
#include "game/publisher/publisher_kit.h"
#include "game/screens/screen_builder.h"
#include "game/screens/screen_style.h"
#include "game/ui/change_front_manger.h"
#include "game/ui/ui_effector.h"

using engine::Ease;
using engine::Vec2;
using engine::Vec3;

// A missing ABTestVariables counts as "no rewarded video", so without that component the screen
// falls back to the plain restart button instead of offering a skip.
bool FailLevelScreen::HasNoRV() {
    ABTestVariables* ab = ABTestVariables::instance(GetWorld());
    return !ab || ab->HasNoRV();
}

void FailLevelScreen::Start() { ChangeFrontManger::Instance(GetWorld()).FrontChange(GetNode()); }

// Each opening starts locked: both handlers ignore taps until the entrance sequence completes.
// With videos on, EntranceEnd then opens both locks. With videos off, only the restart lock opens.
void FailLevelScreen::OnEnable() {
    resetButtonLock = true;
    skipRVBtnLock = true;
    // OnDisable leaves this sequence alone, so a run from the last opening must stop here, or it
    // could go on scaling the restart button after the next line hides it.
    restartBtnSequence.Kill();
    // This button is hidden by scale, not by its active flag, and only EntranceEnd zooms it in. In
    // the mode without videos it therefore stays at zero size and RestartBtnWithoutRV takes its
    // role.
    if (RestartLevelBtn) RestartLevelBtn->SetLocalScale({0, 0, 0});
    if (SkipRVBtn) SkipRVBtn->SetActive(false);
    if (RestartBtnWithoutRV) RestartBtnWithoutRV->SetActive(false);

    failLevelScreenSequence = engine::tween::NewSequence(GetWorld());
    if (SkipRVBtn) failLevelScreenSequence.Insert(0, UIEffector::ZoomInElement(SkipRVBtn, 0.3f, Ease::OutBack));
    failLevelScreenSequence.SetTarget(this);
    if (HasNoRV()) {
        if (RestartBtnWithoutRV) RestartBtnWithoutRV->SetActive(true);
        // The skip handler stays locked: there is no video to skip with.
        failLevelScreenSequence.OnComplete([this] { resetButtonLock = false; });
        return;
    }
    failLevelScreenSequence.OnComplete([this] { EntranceEnd(); });
    // A handler id of 0 means none is registered. Dropping an earlier one first keeps a single
    // registration, so RVCheck does not run twice for one readiness report.
    if (readyHandler_) KorvoRewardedAds::RemoveReadyHandler(GetWorld(), readyHandler_);
    // The callback holds a weak token beside the raw this pointer. Once the token has expired, the
    // callback must not touch the screen.
    std::weak_ptr<void> life = Life();
    readyHandler_ = KorvoRewardedAds::AddReadyHandler(GetWorld(), [this, life](bool ready) {
        if (!life.expired()) RVCheck(ready);
    });
    // Asking for the current state at once shows either the skip offer or its grey twin without
    // waiting for the first callback.
    RVCheck(KorvoRewardedAds::IsReady(GetWorld()));
}

// Runs when the entrance completes in the mode with videos. It opens the locks, starts the pulses
// and schedules the late restart button.
void FailLevelScreen::EntranceEnd() {
    resetButtonLock = false;
    skipRVBtnLock = false;
    const Vec3 rest{1, 1, 0}, swell{1.1f, 1.1f, 0};
    if (SkipRVBtn) {
        SkipRVBtn->SetLocalScale(rest);
        // The pulse loops without end (-1), going from 1 to 1.1 in one second and back in the
        // next, so it runs until KillOfferTweens stops it. Both offer buttons get one, because
        // RVCheck can swap them at any later moment.
        skipLevelBtnTweener = engine::tween::Scale(SkipRVBtn, swell, 1.0f)
                                  .SetEase(Ease::Linear)
                                  .SetLoops(-1, engine::LoopType::Yoyo);
    }
    if (NotAvailableSkipRVBtn) {
        NotAvailableSkipRVBtn->SetLocalScale(rest);
        notAvailableSkipRVBtnTweener = engine::tween::Scale(NotAvailableSkipRVBtn, swell, 1.0f)
                                           .SetEase(Ease::Linear)
                                           .SetLoops(-1, engine::LoopType::Yoyo);
    }
    restartBtnSequence = engine::tween::NewSequence(GetWorld());
    // The restart button appears later than the offer: kRestartLevelBtnDelay after the entrance
    // ends, followed by a 0.3 second zoom.
    restartBtnSequence.AppendInterval(kRestartLevelBtnDelay);
    if (RestartLevelBtn) restartBtnSequence.Append(UIEffector::ZoomInElement(RestartLevelBtn, 0.3f, Ease::OutBack));
    restartBtnSequence.SetTarget(this);
}

void FailLevelScreen::RVCheck(bool isRvReady) {
    bool noRV = HasNoRV();
    if (isRvReady) {
        if (SkipRVBtn) SkipRVBtn->SetActive(!noRV);
        if (NotAvailableSkipRVBtn) NotAvailableSkipRVBtn->SetActive(false);
        // The flag limits impressions to one per unbroken stretch of readiness. The reports ready,
        // ready, not ready, ready send two: the first sets the flag, the second is skipped, the
        // third clears it and the fourth sends again.
        if (!skipLevelRVButtionActive) {
            skipLevelRVButtionActive = true;
            if (GameManager* gm = GameManager::instance(GetWorld())) gm->SendRVImpression(kLocation);
        }
    } else {
        skipLevelRVButtionActive = false;
        if (SkipRVBtn) SkipRVBtn->SetActive(false);
        if (NotAvailableSkipRVBtn) NotAvailableSkipRVBtn->SetActive(!noRV);
    }
}

void FailLevelScreen::KillOfferTweens() {
    skipLevelBtnTweener.Kill();
    notAvailableSkipRVBtnTweener.Kill();
    rvRecheckSequence.Kill();
}

void FailLevelScreen::OnClickRestartLevel() {
    if (resetButtonLock) return;
    // Taking both locks before anything else makes a second tap, or a tap on the skip button, do
    // nothing while the restart is under way.
    resetButtonLock = true;
    skipRVBtnLock = true;
    KillOfferTweens();
    if (GameManager* gm = GameManager::instance(GetWorld())) gm->RestartGame();
    if (AudioManager* a = AudioManager::instance(GetWorld())) a->PlayButtonClick();
}

void FailLevelScreen::SkipRVBtnClick() {
    if (skipRVBtnLock) return;
    resetButtonLock = true;
    skipRVBtnLock = true;
    KillOfferTweens();
    if (AudioManager* a = AudioManager::instance(GetWorld())) a->PlayButtonClick();
    // The click is reported before the video is requested and the watch only after a reward, so an
    // abandoned video counts as a click without a watch.
    if (GameManager* gm = GameManager::instance(GetWorld())) gm->SendRVClicked(kLocation);
    std::weak_ptr<void> life = Life();
    KorvoRewardedAds::Show(GetWorld(), kLocation, [this, life](bool rewarded) {
        if (life.expired()) return;
        if (rewarded) {
            GameManager* gm = GameManager::instance(GetWorld());
            if (!gm) return;
            gm->SendRVWatched(kLocation);
            gm->NextLevel();
            return;
        }
        // No reward: the screen comes back as it opened, with fresh locks and readiness.
        engine::Node* n = GetNode();
        // Switching the node off and on runs OnDisable and then OnEnable, which renews the ready
        // handler and replays the entrance. The locks taken by the click open again when that
        // entrance ends.
        n->SetActive(false);
        n->SetActive(true);
    });
}

void FailLevelScreen::NotAbailableSkipRVBtnClick() {
    notAvaliableSequence.Kill(true);
    // The button's own text must be back before it is saved below. Otherwise a second tap during
    // the message would store the message as the own text, and it would stay on the button for
    // good.
    RestoreNotAvailableText();  // a reset may have killed the sequence before it could
    if (!NotAvailableSkipText) return;
    notAvailableOwnText_ = NotAvailableSkipText->GetText();
    notAvailableShown_ = true;
    NotAvailableSkipText->SetText(Tr(GetWorld(), "fail.not_available"));
    notAvaliableSequence = engine::tween::NewSequence(GetWorld());
    notAvaliableSequence.AppendInterval(kNotAvailableTime).SetTarget(this).OnComplete([this] { RestoreNotAvailableText(); });
}

void FailLevelScreen::RestoreNotAvailableText() {
    // The timer, a new tap and OnDisable all call this. The flag makes repeated calls harmless and
    // prevents a restore from text that was not saved.
    if (!notAvailableShown_) return;
    notAvailableShown_ = false;
    if (NotAvailableSkipText) NotAvailableSkipText->SetText(notAvailableOwnText_);
}

void FailLevelScreen::OnDisable() {
    // This comes before KillOfferTweens because finishing the entrance early can run EntranceEnd,
    // which starts the endless pulses. In the reverse order they would outlive the closing.
    failLevelScreenSequence.Kill(true);
    KillOfferTweens();
    if (readyHandler_) {
        KorvoRewardedAds::RemoveReadyHandler(GetWorld(), readyHandler_);
        readyHandler_ = 0;
    }
    // The game manager's reset kills every tween first, the message's timer too: without this the
    // button would keep "未激活" the next time the screen opens.
    notAvaliableSequence.Kill();
    RestoreNotAvailableText();
}

// ---- Layout ----

namespace {

using engine::Color;
using engine::Image;
using engine::Node;
using engine::UiShape;
using engine::World;

// A video camera: a rounded body with a lens hood widening to the right. The hood is a turned
// square whose right half is covered in the button's colour.
void VideoIcon(World& w, Node* parent, Vec2 pos, const Color& c, const Color& button) {
    // Pieces added later cover earlier ones, so the order matters. The turned 50 unit square
    // reaches about 35 units either side of x = 40, and HoodCut hides everything from 40 to 84.
    // The body, ending at x = 15, then covers the hood's tip. The button argument must match the
    // background, or the cut and the lens would show as patches.
    Node* icon = engine::CreateRect(w, "VideoIcon", parent, pos, {110, 80})->GetNode();
    Image* hood = style::Deco(w, "Hood", icon, UiShape::Rect, c, {40, 0}, {50, 50});
    hood->GetNode()->SetLocalEuler({0, 0, 45});
    style::Deco(w, "HoodCut", icon, UiShape::Rect, button, {62, 0}, {44, 84});
    Image* body = style::Deco(w, "Body", icon, UiShape::RoundedRect, c, {-22, 0}, {74, 62});
    body->SetCornerRadius(14);
    style::Deco(w, "Lens", icon, UiShape::Circle, button, {-22, 0}, {26, 26});
}

// Builds the skip offer and its grey twin with the same place and size, so RVCheck can swap them
// without a visible jump. The text object is handed back through label, since the caller needs it
// for the "not available" message.
engine::Button* OfferButton(World& w, const std::string& name, Node* parent, const Color& color, const Color& iconInk,
                            engine::Text*& label) {
    const Vec2 size{640, 170};
    engine::Button* b = style::ButtonWithLabel(w, name, parent, "", {0, -110}, size, color);
    VideoIcon(w, b->GetNode(), {-200, 0}, style::kWhite, iconInk);
    // The label is made separately so that it can sit right of centre. It spans x from -140 to
    // 260, while the icon's frame ends at -145.
    label = style::TrLabel(w, "Label", b->GetNode(), "fail.skip", style::kButtonSize + 8, {60, 0}, {400, 140});
    return b;
}

} // namespace

FailLevelScreen* BuildFailLevelScreen(engine::World& w, engine::Node* screensRoot) {
    Node* root = screens::ScreenRoot(w, screensRoot, "FailLevelScreen");
    // The shade takes presses too, so nothing behind the dialog reacts.
    engine::CreateImage(w, "Dim", root, UiShape::Rect, style::kDim, {0, 0}, {0, 0})
        ->GetNode()
        ->GetComponent<engine::RectTransform>()
        ->Stretch();

    // Heading: a card with the verdict and three empty stars.
    Image* card = style::Deco(w, "Heading", root, UiShape::RoundedRect, style::kPanel, {0, 430}, {860, 420});
    card->SetCornerRadius(60);
    Node* c = card->GetNode();
    Image* ribbon = style::Deco(w, "Ribbon", c, UiShape::RoundedRect, style::kRed, {0, 180}, {640, 150});
    ribbon->SetCornerRadius(50);
    style::TrLabel(w, "Title", ribbon->GetNode(), "fail.title", style::kHeadingSize + 8, {0, 0}, {600, 140});
    for (int i = 0; i < 3; ++i) {
        // The middle star is larger and higher: i = 0 gives x = -190, y = -15 and size 140, i = 1
        // gives 0, 10 and 170, and i = 2 mirrors the first at x = 190.
        float x = static_cast<float>(i - 1) * 190.0f, y = i == 1 ? 10.0f : -15.0f, s = i == 1 ? 170.0f : 140.0f;
        Image* rim = style::Deco(w, "Star" + std::to_string(i + 1), c, UiShape::Star, style::kGrey, {x, y}, {s, s});
        // A dark star at 78 percent of the size leaves only a grey rim, so the star reads as
        // empty. For the middle one that is about 133 inside 170.
        style::Deco(w, "Hole", rim->GetNode(), UiShape::Star, style::kInk, {0, -s * 0.01f}, {s * 0.78f, s * 0.78f});
    }
    style::TrLabel(w, "Hint", c, "fail.hint", style::kBodySize, {0, -150}, {760, 70});

    // The component exists before its node pointers are filled in further down, which is one
    // reason its methods test them for null.
    auto* screen = root->AddComponent<FailLevelScreen>();
    engine::Text* skipLabel = nullptr;
    engine::Text* notAvailableLabel = nullptr;
    engine::Button* skip = OfferButton(w, "SkipRVBtn", root, style::kOrange, style::kOrange, skipLabel);
    engine::Button* notAvailable = OfferButton(w, "NotAvailableSkipRVBtn", root, style::kGrey, style::kGrey, notAvailableLabel);
    engine::Button* restartLevel =
        style::TrButton(w, "RestartLevelBtn", root, "fail.restart", {0, -360}, {460, 140}, style::kBlue);
    // It takes the exact place and size of the offer buttons, because it stands in for them when
    // videos are off. Its label is enlarged below to the same font size as theirs.
    engine::Button* restartWithoutRV =
        style::TrButton(w, "RestartBtnWithoutRV", root, "fail.restart", {0, -110}, {640, 170}, style::kGreen);
    if (auto* l = restartWithoutRV->GetNode()->FindChild("Label"))
        if (auto* t = l->GetComponent<engine::Text>()) t->SetFontSize(style::kButtonSize + 8);

    screen->RestartBtnWithoutRV = restartWithoutRV->GetNode();
    screen->RestartLevelBtn = restartLevel->GetNode();
    screen->SkipRVBtn = skip->GetNode();
    screen->NotAvailableSkipRVBtn = notAvailable->GetNode();
    screen->NotAvailableSkipText = notAvailableLabel;
    // Both restart buttons share one handler and so one lock, whichever of them the current mode
    // shows.
    restartWithoutRV->AddListener([screen] { screen->OnClickRestartLevel(); });
    restartLevel->AddListener([screen] { screen->OnClickRestartLevel(); });
    skip->AddListener([screen] { screen->SkipRVBtnClick(); });
    notAvailable->AddListener([screen] { screen->NotAbailableSkipRVBtnClick(); });
    // The three large buttons share one spot, so all start hidden, and OnEnable or RVCheck then
    // activates the one that fits.
    skip->GetNode()->SetActive(false);
    notAvailable->GetNode()->SetActive(false);
    restartWithoutRV->GetNode()->SetActive(false);
    restartLevel->GetNode()->SetLocalScale({0, 0, 0});
    return screen;
}
