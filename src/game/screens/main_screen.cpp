// The main screen's behaviour (entrance, offer, buttons, close) and its layout.
#include "game/screens/main_screen.h"

#include <cmath>
#include <cstdint>

#include "engine/core/log.h"
#include "engine/tween/tween_manager.h"
#include "engine/tween/tweens.h"
#include "engine/ui/ui.h"
#include "game/balls/rotate_controller.h"
#include "game/flow/game_storage.h"
#include "game/flow/ab_test_variables.h"
#include "game/flow/audio_manager.h"
#include "game/flow/game_manager.h"
#include "game/flow/haptic_manager.h"
#include "game/host/ad_control.h"
#include "game/host/umeng_dis_mgr.h"
#include "game/level/level.h"
#include "game/level/level_manager.h"
#include "game/publisher/publisher_kit.h"
#include "game/screens/screen_builder.h"
#include "game/screens/screen_style.h"
#include "game/screens/settings_screens.h"
#include "game/screens/shop_screen.h"
#include "game/ui/change_front_manger.h"
#include "game/ui/ui_effector.h"
#include "game/ui/ui_utils.h"

using engine::Color;
using engine::Ease;
using engine::Node;
using engine::Vec2;
using engine::Vec3;

namespace {

engine::RectTransform* RectOf(Node* n) { return n ? n->GetComponent<engine::RectTransform>() : nullptr; }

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

bool Shown(Node* n) { return n && n->ActiveSelf(); }

void PlayClick() {
    if (AudioManager* am = AudioManager::instance()) am->PlayButtonClick();
}

bool HasNoRV() {
    ABTestVariables* ab = ABTestVariables::instance();
    return ab ? ab->HasNoRV() : ABTestFlags{}.hasNoRV;
}

RotateController* MazeController() {
    LevelManager* lm = LevelManager::instance();
    return lm && lm->CurrentLevel ? lm->CurrentLevel->Controller : nullptr;
}

// Effects of a missing element come back empty; a sequence is better off without them.
void Put(engine::Sequence& seq, const engine::Tween& t) {
    if (t) seq.Insert(0, t);
}

} // namespace

void MainScreen::Awake() {
    defaultGameTitlePos = AnchoredOf(GameTitle);
    defaultShopBtnPos = AnchoredOf(ShopBtn);
    defaultYszcPos = AnchoredOf(yszcBtn ? yszcBtn->GetNode() : nullptr);
    if (GameTitle) {
        if (auto* t = GameTitle->GetComponent<engine::Text>()) defaultGameTitleColor = t->GetColor();
        defaultTitleScale_ = GameTitle->LocalScale();
        for (engine::Graphic* g : GameTitle->GetComponentsInChildren<engine::Graphic>(true))
            titleGraphics_.emplace_back(g, g->GetColor());
    }
    if (GemsCounterText) defaultGameCounterText = GemsCounterText->GetColor();
    ChangeFrontManger::Instance().FrontChange(GetNode());
}

void MainScreen::Start() {
    if (UserInfoBtn)
        UserInfoBtn->AddListener([] {
            PlayClick();
            GameManager* gm = GameManager::instance();
            if (gm && gm->userInfoScreen) gm->userInfoScreen->GetNode()->SetActive(true);
        });
    if (yszcBtn)
        yszcBtn->AddListener([] {
            PlayClick();
            AdControl::Instance().ShowProtocol();
        });
    UmengDisMgr::Instance().CountOnPeoples("new02");
}

std::string SaveNoticeText(const std::string& problem) {
    if (problem.empty()) return {};
    auto has = [&](const char* w) { return problem.find(w) != std::string::npos; };
    const char* why = has("full") ? "磁盘已满"
                      : has("readonly") || has("read-only") || has("unable to open") || has("ermission")
                          ? "存档文件夹不可写"
                          : "存档文件无法写入";
    return std::string("进度暂时无法保存（") + why + "），游戏会继续尝试";
}

void MainScreen::OnEnable() {
    if (SaveNotice) {
        const std::string notice = SaveNoticeText(GameStorage::Get().SaveProblem());
        SaveNotice->SetText(notice);
        SaveNotice->GetNode()->SetActive(!notice.empty());
    }
    SetAnchored(GameTitle, defaultGameTitlePos);
    SetAnchored(ShopBtn, defaultShopBtnPos);
    if (yszcBtn) SetAnchored(yszcBtn->GetNode(), defaultYszcPos);
    // The close fades and shrinks the whole title, and the title has no entrance of its own.
    if (GameTitle) GameTitle->SetLocalScale(defaultTitleScale_);
    for (auto& [g, c] : titleGraphics_) g->SetColor(c);
    if (auto* t = GameTitle ? GameTitle->GetComponent<engine::Text>() : nullptr) t->SetColor(defaultGameTitleColor);
    if (GemsCounterText) GemsCounterText->SetColor(defaultGameCounterText);
    if (GemsCounterImg) GemsCounterImg->SetColor({1, 1, 1, 1});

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
    if (HasNoRV()) return;

    Unsubscribe();
    readyKit_ = &PublisherKit::Current();
    readyHandler_ = KorvoRewardedAds::AddReadyHandler([this](bool ready) { RVCheck(ready); });
    RVCheck(KorvoRewardedAds::IsReady());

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
    if (readyHandler_ && readyKit_ == &PublisherKit::Current()) KorvoRewardedAds::RemoveReadyHandler(readyHandler_);
    readyHandler_ = 0;
    readyKit_ = nullptr;
}

void MainScreen::RVCheck(bool isRvReady) {
    if (oneBallBuffStarsBtnLock) return;
    if (isRvReady) {
        Show(BallBuff, !HasNoRV());
        Show(NotAvailableBallBuffBtn, false);
        if (!ballBuffRVButtonActive) {
            ballBuffRVButtonActive = true;
            if (GameManager* gm = GameManager::instance()) gm->SendRVImpression(kPlacement);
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
    PlayClick();
    Show(BallBuff, false);
    Show(NotAvailableBallBuffBtn, false);
    if (GameManager* gm = GameManager::instance()) gm->SendRVClicked(kPlacement);
    KorvoRewardedAds::Show(kPlacement, [](bool shouldReward) {
        if (!shouldReward) return;
        if (GameManager* gm = GameManager::instance()) gm->SendRVWatched(kPlacement);
        if (LevelManager* lm = LevelManager::instance()) lm->CreateOneBallBuff();
    });
}

void MainScreen::OnClickSetting() {
    if (settingsBtnLock) return;
    settingsSequence.Kill(true);
    GameManager* gm = GameManager::instance();
    if (gm && gm->settingsScreen) gm->settingsScreen->GetNode()->SetActive(true);
    PlayClick();
    GetWorld().GetTimers().After(1.0, [] {
        AdControl::Instance().ShowIntAd("game_sz", [] {}, nullptr);
        engine::Log::Info("延迟一秒弹设置插屏");
    });
}

void MainScreen::ShopOnClick() {
    if (shopBtnLock) return;
    PlayClick();
    GameManager* gm = GameManager::instance();
    if (gm && gm->shopScreen) gm->shopScreen->GetNode()->SetActive(true);
    if (RotateController* c = MazeController()) c->SetEnabled(false);
    GetWorld().GetTimers().After(1.0, [] {
        AdControl::Instance().ShowIntAd("game_sd", [] {}, nullptr);
        engine::Log::Info("延迟一秒弹商店插屏");
    });
}

void MainScreen::StartPlayClick() {
    GameManager* gm = GameManager::instance();
    if (!gm || gm->GameStarted) return;
    settingsBtnLock = true;
    oneBallBuffStarsBtnLock = true;
    shopBtnLock = true;
    if (RotateController* c = MazeController()) c->GetNode()->SetActive(true);
    gm->StartPlay();
}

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

    CloseSettingsButtons();
    Show(BallBuff, false);
    Show(NotAvailableBallBuffBtn, false);
    BallBuffTweener.Kill(false);
    NotAvailableBallBuffBtnTweener.Kill(false);
}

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

void MainScreen::OpenSettingsButtons() {
    settingsSequence.Kill(true);
    settingsSequence = engine::TweenManager::Of(GetWorld()).NewSequence();
    settingsSequence.SetTarget(this);
    for (Node* b : {SoundOffBtn, SoundOnBtn, HapticOffBtn, HapticOnBtn})
        if (Shown(b)) Put(settingsSequence, UIEffector::ZoomInElement(b, 0.3f, Ease::OutBack));
}

void MainScreen::SoundsToggle() {
    GameManager* gm = GameManager::instance();
    AudioManager* am = AudioManager::instance();
    if (gm && am) gm->SetSoundsEnable(!am->isSoundsPlay);
    bool on = am && am->isSoundsPlay;
    Show(SoundOffBtn, on);
    Show(SoundOnBtn, !on);
    if (Node* shown = on ? SoundOffBtn : SoundOnBtn) shown->SetLocalScale({1, 1, 1});
    PlayClick();
}

void MainScreen::HapticToggle() {
    GameManager* gm = GameManager::instance();
    HapticManager* hm = HapticManager::instance();
    if (gm && hm) gm->SetHapticEnable(!hm->isHapticPlay);
    bool on = hm && hm->isHapticPlay;
    Show(HapticOffBtn, on);
    Show(HapticOnBtn, !on);
    if (Node* shown = on ? HapticOffBtn : HapticOnBtn) shown->SetLocalScale({1, 1, 1});
    PlayClick();
}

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

void MainScreen::UpdateCounter() {
    GameManager* gm = GameManager::instance();
    if (GemsCounterText && gm) GemsCounterText->SetText(UIUtils::ToSI(gm->GemCounter));
}

// ---- layout ----

namespace {

// Anchors a rect at one point of its parent (fractions), keeping a centred pivot.
void Place(Node* n, const Vec2& anchor, const Vec2& pos, const Vec2& size) {
    if (engine::RectTransform* rt = RectOf(n)) rt->Set(anchor, anchor, {0.5f, 0.5f}, pos, size);
}

// A cyan gem with light from the top left; the image's own colour stays white so fades and the
// entrance's "opaque white" reset keep its tone.
void PaintGem(engine::Image* img) {
    const int n = 48;
    std::vector<uint8_t> px(static_cast<size_t>(n * n * 4));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float t = (static_cast<float>(x) * 0.4f + static_cast<float>(y) * 0.6f) / static_cast<float>(n);
            Color c = Color::Lerp({0.75f, 1.0f, 1.0f, 1}, {0.10f, 0.55f, 0.80f, 1}, t);
            if (x > n / 2 && y < n / 2) c = Color::Lerp(c, {1, 1, 1, 1}, 0.25f);  // a facet catching light
            size_t i = static_cast<size_t>((y * n + x) * 4);
            px[i] = static_cast<uint8_t>(c.r * 255);
            px[i + 1] = static_cast<uint8_t>(c.g * 255);
            px[i + 2] = static_cast<uint8_t>(c.b * 255);
            px[i + 3] = 255;
        }
    img->SetPixels(n, n, std::move(px));
}

// A gear: a disc with eight teeth and a hole in the button's colour.
void Gear(engine::World& w, Node* parent, const Color& hole) {
    engine::RectTransform* g = engine::CreateRect(w, "Gear", parent, {0, 0}, {100, 100});
    for (int i = 0; i < 8; ++i) {
        float a = static_cast<float>(i) * 45.0f;
        float r = a * 3.14159265f / 180.0f;
        engine::Image* tooth = style::Deco(w, "Tooth", g->GetNode(), engine::UiShape::RoundedRect, style::kWhite,
                                    {std::sin(r) * 36.0f, std::cos(r) * 36.0f}, {24, 30});
        tooth->SetCornerRadius(5);
        tooth->GetNode()->SetLocalEuler({0, 0, -a});
    }
    style::Deco(w, "Disc", g->GetNode(), engine::UiShape::Circle, style::kWhite, {0, 0}, {78, 78});
    style::Deco(w, "Hole", g->GetNode(), engine::UiShape::Circle, hole, {0, 0}, {32, 32});
}

// A person: head and shoulders.
void Person(engine::World& w, Node* parent) {
    style::Deco(w, "Head", parent, engine::UiShape::Circle, style::kWhite, {0, 20}, {44, 44});
    engine::Image* body = style::Deco(w, "Body", parent, engine::UiShape::RoundedRect, style::kWhite, {0, -28}, {78, 40});
    body->SetCornerRadius(20);
}

engine::Button* CornerButton(engine::World& w, const std::string& name, Node* parent, const Vec2& anchor,
                             const Vec2& pos, const Vec2& size, const Color& color) {
    engine::Button* b = engine::CreateButton(w, name, parent, "", pos, size, color);
    Place(b->GetNode(), anchor, pos, size);
    if (auto* img = b->GetNode()->GetComponent<engine::Image>()) img->SetCornerRadius(size.y * 0.3f);
    return b;
}

engine::Button* Toggle(engine::World& w, const std::string& name, Node* parent, const std::string& label,
                       const Vec2& pos, const Color& color) {
    engine::Button* b = CornerButton(w, name, parent, {0, 1}, pos, {140, 140}, color);
    style::Label(w, "Label", b->GetNode(), label, style::kSmallSize, {0, 0}, {140, 140});
    b->GetNode()->SetActive(false);
    return b;
}

} // namespace

MainScreen* BuildMainScreen(engine::World& w, engine::Node* screensRoot) {
    using engine::UiShape;
    engine::Node* root = screens::ScreenRoot(w, screensRoot, "MainScreen");
    auto* ms = root->AddComponent<MainScreen>();

    // The play area: first child, so every other control sits above it and takes its own taps;
    // a tap anywhere else starts play.
    engine::Image* area = engine::CreateImage(w, "PlayArea", root, UiShape::Rect, style::kClear, {0, 0}, {0, 0});
    area->GetNode()->GetComponent<engine::RectTransform>()->Stretch();
    // Only the button takes presses (the clear image does not), so switching it off lets a drag
    // through to the maze.
    area->SetRaycastTarget(false);
    ms->PlayArea = area->GetNode()->AddComponent<engine::Button>();
    ms->PlayArea->AddListener([ms] { ms->StartPlayClick(); });

    // Title with a line under it, at the top between the corner buttons.
    engine::Text* title = style::Label(w, "GameTitle", root, "球球迷宫", 140, {0, 0}, {720, 180}, style::kGold);
    title->SetOutline(style::kInk, 12);
    title->SetShadow({0.12f, 0.05f, 0.25f, 0.55f}, {0, -12});
    Place(title->GetNode(), {0.5f, 1}, {0, -190}, {720, 180});
    engine::Text* tagline =
        style::Label(w, "Tagline", title->GetNode(), "转动迷宫，把球送进桶里", style::kBodySize, {0, -105}, {720, 60});
    tagline->SetOutline(style::kInk, 4);
    ms->GameTitle = title->GetNode();

    const Color corner = style::kPanel;
    engine::Button* settings = CornerButton(w, "SettingBtn", root, {0, 1}, {110, -110}, {140, 140}, corner);
    Gear(w, settings->GetNode(), corner);
    settings->AddListener([ms] { ms->OnClickSetting(); });
    ms->SettingBtn = settings->GetNode();

    engine::Button* user = CornerButton(w, "UserInfoBtn", root, {0, 1}, {110, -270}, {140, 140}, corner);
    Person(w, user->GetNode());
    ms->UserInfoBtn = user;  // its tap is bound on the screen's first frame

    // Hidden toggles under the corner buttons; sound and vibration are switched in the settings.
    ms->SoundOffBtn = Toggle(w, "SoundOffBtn", root, "音效 开", {110, -430}, style::kGreen)->GetNode();
    ms->SoundOnBtn = Toggle(w, "SoundOnBtn", root, "音效 关", {110, -430}, style::kGrey)->GetNode();
    ms->HapticOffBtn = Toggle(w, "HapticOffBtn", root, "震动 开", {110, -590}, style::kGreen)->GetNode();
    ms->HapticOnBtn = Toggle(w, "HapticOnBtn", root, "震动 关", {110, -590}, style::kGrey)->GetNode();
    for (engine::Node* t : {ms->SoundOffBtn, ms->SoundOnBtn})
        t->GetComponent<engine::Button>()->AddListener([ms] { ms->SoundsToggle(); });
    for (engine::Node* t : {ms->HapticOffBtn, ms->HapticOnBtn})
        t->GetComponent<engine::Button>()->AddListener([ms] { ms->HapticToggle(); });

    // Gems, top right: the count right-aligned against the icon.
    engine::Image* gem = style::Deco(w, "GemsCounterImg", root, UiShape::Gem, style::kWhite, {0, 0}, {100, 100});
    Place(gem->GetNode(), {1, 1}, {-95, -110}, {100, 100});
    PaintGem(gem);
    ms->GemsCounterImg = gem;
    engine::Text* gems = style::Label(w, "GemsCounterText", root, "0", 80, {0, 0}, {440, 110});
    gems->SetOutline(style::kInk, 7);
    gems->SetAlignment(engine::TextAlign::MiddleRight);
    if (auto* rt = gems->GetNode()->GetComponent<engine::RectTransform>())
        rt->Set({1, 1}, {1, 1}, {1, 0.5f}, {-160, -110}, {440, 110});
    ms->GemsCounterText = gems;

    // Shop on the left edge, privacy on the right edge, level with each other.
    engine::Button* shop = CornerButton(w, "ShopBtn", root, {0, 0.5f}, {115, -20}, {170, 190}, style::kBlue);
    style::Deco(w, "Ball", shop->GetNode(), UiShape::Circle, style::kOrange, {0, 24}, {88, 88});
    style::Deco(w, "Shine", shop->GetNode(), UiShape::Circle, {1, 1, 1, 0.85f}, {-18, 44}, {24, 24});
    style::Label(w, "Label", shop->GetNode(), "皮肤", style::kSmallSize + 4, {0, -58}, {170, 50});
    shop->AddListener([ms] { ms->ShopOnClick(); });
    ms->ShopBtn = shop->GetNode();

    engine::Button* yszc = CornerButton(w, "yszcBtn", root, {1, 0.5f}, {-75, -20}, {120, 120}, corner);
    style::Label(w, "Label", yszc->GetNode(), "隐私\n政策", 30, {0, 0}, {120, 120});
    ms->yszcBtn = yszc;  // bound on the first frame

    // The start hint over the empty bucket, clear of the maze's bars; the ball-buff offer above it.
    engine::Text* hint = style::Label(w, "PlayHint", root, "点击开始", 64, {0, -640}, {600, 100});
    hint->SetOutline(style::kInk, 7);
    hint->SetShadow({0, 0, 0, 0.35f}, {0, -6});

    // Below everything, in small type: only there while saves fail.
    ms->SaveNotice = style::Label(w, "SaveNotice", root, "", 34, {0, -800}, {960, 60}, style::kGold);
    ms->SaveNotice->SetOutline(style::kInk, 5);
    ms->SaveNotice->SetRaycastTarget(false);
    ms->SaveNotice->GetNode()->SetActive(false);

    const Vec2 buffPos{0, -390}, buffSize{400, 140};
    engine::Button* buff = style::ButtonWithLabel(w, "BallBuff", root, "", buffPos, buffSize, style::kOrange);
    dialog::VideoIcon(w, buff->GetNode(), {-105, 0}, 84, style::kOrange);
    style::Label(w, "Label", buff->GetNode(), "+球", 76, {50, 0}, {220, 130});
    buff->AddListener([ms] { ms->BallBuffOnClick(); });
    buff->GetNode()->SetActive(false);
    ms->BallBuff = buff->GetNode();

    // Its not-available look; nothing shows it while no video is ready.
    engine::Button* na = style::ButtonWithLabel(w, "NotAvailableBallBuffBtn", root, "", buffPos, buffSize, style::kGrey);
    engine::RectTransform* content = engine::CreateRect(w, "NotAvailableBallBuffContent", na->GetNode(), {0, 0}, buffSize);
    dialog::VideoIcon(w, content->GetNode(), {-105, 0}, 84, style::kGrey);
    style::Label(w, "Label", content->GetNode(), "+球", 76, {50, 0}, {220, 130});
    engine::Text* naText = style::Label(w, "NotAvailableBallBuffText", na->GetNode(), "暂无视频", style::kBodySize,
                                        {0, 0}, buffSize);
    naText->GetNode()->SetActive(false);
    na->AddListener([ms] { ms->NotAbailableBallBuffClick(); });
    na->GetNode()->SetActive(false);
    ms->NotAvailableBallBuffBtn = na->GetNode();
    ms->NotAvailableBallBuffContent = content->GetNode();
    ms->NotAvailableBallBuffText = naText;
    return ms;
}
