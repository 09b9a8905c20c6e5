// The skin shop: tiles and their stored unlock states, the selection frame, the random unlock
// with its hopping frame, skin changes of the ball pool, the two gem videos and the shop's look.
#include "game/screens/shop_screen.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>
#include <random>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/tween/tweens.h"
#include "engine/ui/ui.h"
#include "game/balls/rotate_controller.h"
#include "game/flow/ab_test_variables.h"
#include "game/flow/audio_manager.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_storage.h"
#include "game/host/ad_control.h"
#include "game/level/level.h"
#include "game/level/level_manager.h"
#include "game/level/material_manager.h"
#include "game/level/skin_manager.h"
#include "game/publisher/publisher_kit.h"
#include "game/screens/main_screen.h"
#include "game/screens/screen_builder.h"
#include "game/screens/screen_style.h"
#include "game/screens/settings_screens.h"
#include "game/ui/change_front_manger.h"
#include "game/ui/ui_utils.h"

namespace {

constexpr const char* kCurrentBallKey = "current_ball";
constexpr const char* kShopRVLocation = "ShopCoinsReward";

// The shuffle of the hop targets has a generator of its own, seeded once per process from the
// clock, so it never disturbs the shared (seedable) engine sequence.
std::mt19937& ShuffleGenerator() {
    static std::mt19937 gen(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return gen;
}

void FisherYates(std::vector<int>& v) {
    auto& gen = ShuffleGenerator();
    for (size_t i = v.size(); i > 1; --i) {
        std::uniform_int_distribution<size_t> pick(0, i - 1);
        std::swap(v[i - 1], v[pick(gen)]);
    }
}

void PlayClick() {
    if (AudioManager* am = AudioManager::instance()) am->PlayButtonClick();
}

bool HasNoRV() {
    ABTestVariables* ab = ABTestVariables::instance();
    return ab ? ab->HasNoRV() : ABTestFlags{}.hasNoRV;
}

void Show(engine::Node* n, bool on) {
    if (n) n->SetActive(on);
}

RotateController* LevelController() {
    LevelManager* lm = LevelManager::instance();
    return lm && lm->CurrentLevel ? lm->CurrentLevel->Controller : nullptr;
}

} // namespace

// ---- ShopItem ----

void ShopItem::Lock() {
    IsLock = true;
    Show(LockImg, true);
}

void ShopItem::Unlock() {
    IsLock = false;
    Show(LockImg, false);
}

// ---- ShopScreen: lifecycle ----

void ShopScreen::Awake() {
    if (!GameStorage::Keys().HasKey(kCurrentBallKey)) InitData();
    ChangeFrontManger::Instance().FrontChange(GetNode());
}

void ShopScreen::Start() {
    OpenShop();
    if (RewardBtn) RewardBtn->AddListener([this] { RewardCoin(); });
}

void ShopScreen::OnEnable() {
    if (started) OpenShop();
    page1Lock = false;
    page2Lock = false;
    if (rvCheckHandler_) KorvoRewardedAds::RemoveReadyHandler(rvCheckHandler_);
    rvCheckHandler_ = KorvoRewardedAds::AddReadyHandler([this](bool ready) { RVCheck(ready); });
    UpdateButtons(KorvoRewardedAds::IsReady());
    auto pulse = [](engine::Node* n) -> engine::Tween {
        if (!n) return {};
        n->SetLocalScale({1, 1, 1});
        return engine::tween::Scale(n, 1.1f, 1.0f).SetEase(engine::Ease::Linear).SetLoops(-1, engine::LoopType::Yoyo);
    };
    ShopRVButtonTweener = pulse(ShopRVButton);
    NotAvaliableShopRVButtonTweener = pulse(NotAvaliableShopRVButton);
}

void ShopScreen::RVCheck(bool isRvReady) { UpdateButtons(isRvReady); }

void ShopScreen::OnDisable() {
    if (GetNode()->DestroyPending()) {  // the stage is going: nothing left to hand back to
        OnDestroy();
        return;
    }
    FinishPendingWork();
    GameManager* gm = GameManager::instance();
    if (gm && gm->mainScreen) gm->mainScreen->UpdateCounter();
    rvRecheckSequence.Kill();
    ShopRVButtonTweener.Kill();
    NotAvaliableShopRVButtonTweener.Kill();
    if (RotateController* c = LevelController()) c->SetEnabled(true);
    if (rvCheckHandler_) KorvoRewardedAds::RemoveReadyHandler(rvCheckHandler_);
    rvCheckHandler_ = 0;
}

void ShopScreen::OnDestroy() {
    if (rvCheckHandler_) KorvoRewardedAds::RemoveReadyHandler(rvCheckHandler_);
    rvCheckHandler_ = 0;
}

// The game manager's reset kills every tween without completing it, and closing the shop resets.
// What those tweens were still to do must not be lost with them: the paid unlock lands, the won
// gems are credited, the borrowed label comes back, the flying gems go home.
void ShopScreen::FinishPendingWork() {
    while (!pendingUnlocks_.empty()) {
        int id = pendingUnlocks_.front().id;
        pendingUnlocks_.front().sequence.Kill();
        FinishUnlock(id);
    }
    while (!pendingCountUps_.empty()) {
        int id = pendingCountUps_.front().id;
        pendingCountUps_.front().sequence.Kill();
        CreditVideoGems(id);
    }
    notAvaliableRVSequence.Kill();
    RestoreRVLabel();
    gemFlightSequence_.Kill();
    if (gemPool_) gemPool_->ReturnAll();
}

// ---- data ----

void ShopScreen::InitData() {
    auto& keys = GameStorage::Keys();
    for (ShopItem* t : Page1) keys.SetInt(t->ItemName, 0);
    for (ShopItem* t : Page2) keys.SetInt(t->ItemName, 0);
    if (!Page1.empty()) {
        keys.SetInt(Page1.front()->ItemName, 1);
        keys.SetString(kCurrentBallKey, Page1.front()->ItemName);
    }
    keys.Save();
}

void ShopScreen::OpenShop() {
    auto& keys = GameStorage::Keys();
    std::string key = keys.GetString(kCurrentBallKey, "");
    lockedPage1.clear();
    lockedPage2.clear();
    for (int page = 0; page < 2; ++page) {
        std::vector<ShopItem*>& tiles = PageTiles(page);
        std::vector<int>& locked = LockedList(page);
        for (size_t i = 0; i < tiles.size(); ++i) {
            ShopItem* t = tiles[i];
            if (t->ItemName == key) {
                ChangeSelector(t);
                if (t->itemType == ItemType::Ball) currentBall = t;
            }
            if (keys.GetInt(t->ItemName, 0) == 1) {
                t->Unlock();
            } else {
                locked.push_back(static_cast<int>(i));
                t->Lock();
            }
        }
    }
    GameManager* gm = GameManager::instance();
    SetGems(gm ? gm->GemCounter : 0);
    started = true;
    UpdateButtons(KorvoRewardedAds::IsReady());
}

void ShopScreen::UpdateButtons(bool isRvReady) {
    Show(UnlockBtn, false);
    Show(NotAvaliableUnlockBtn, false);
    Show(ShopRVButton, false);
    Show(NotAvaliableShopRVButton, false);
    GameManager* gm = GameManager::instance();
    int gems = gm ? gm->GemCounter : 0;
    if (gems < price) Show(NotAvaliableUnlockBtn, true);
    else Show(UnlockBtn, true);
    bool noRV = HasNoRV();
    if (!isRvReady) {
        shopCoinsRVButtonActive = false;
        if (!noRV) Show(NotAvaliableShopRVButton, true);
    } else {
        if (!noRV) Show(ShopRVButton, true);
        shopCoinsRVButtonActive = true;
    }
}

void ShopScreen::SetGems(int value) {
    if (GemsCounter) GemsCounter->SetText(UIUtils::ToSI(value));
}

void ShopScreen::ChangeSelector(ShopItem* item) {
    if (!Selector || !item) return;
    engine::Node* tile = item->GetNode();
    Selector->SetParent(tile, false);
    if (auto* rt = Selector->GetComponent<engine::RectTransform>()) rt->SetAnchoredPosition({0, 0});
    else Selector->SetLocalPosition({0, 0, 0});
    // Last child of the page: drawn above every tile of it.
    Selector->SetParent(tile->Parent(), true);
}

int ShopScreen::CurrentPage() const { return HSS ? HSS->CurrentPage() : 0; }

// ---- unlock ----

void ShopScreen::UnlockRandom() {
    int page = CurrentPage() == 1 ? 1 : 0;
    bool& lock = PageLock(page);
    if (lock) return;
    lock = true;
    GameManager* gm = GameManager::instance();
    std::vector<int>& locked = LockedList(page);
    if (locked.empty() || !gm || gm->GemCounter < price) {
        page1Lock = false;
        page2Lock = false;
        return;
    }
    std::vector<ShopItem*>& tiles = PageTiles(page);
    engine::Random& rnd = GetWorld().GetRandom();
    int u = rnd.Range(0, static_cast<int>(locked.size()));
    int index = locked[static_cast<size_t>(u)];
    locked.erase(locked.begin() + u);
    std::vector<int> shuffled = locked;
    FisherYates(shuffled);

    gm->GemCounter -= price;
    SetGems(gm->GemCounter);
    gm->SaveData(gm->CurrentLevel);
    UpdateButtons(KorvoRewardedAds::IsReady());

    engine::Sequence seq = engine::tween::NewSequence(GetWorld());
    if (shuffled.size() > 1) {
        int n = static_cast<int>(shuffled.size());
        int previous = 0;
        for (int hop = 0; hop < kHops; ++hop) {
            int b = rnd.Range(0, n);
            for (int retry = 0; retry < 11 && b == previous; ++retry) b = rnd.Range(0, n);
            previous = b;
            ShopItem* over = tiles[static_cast<size_t>(shuffled[static_cast<size_t>(b)])];
            seq.AppendInterval(kHopInterval);
            seq.AppendCallback([this, over] { ChangeSelector(over); });
        }
    }
    seq.AppendInterval(kLandInterval);
    int id = nextId_++;
    seq.OnComplete([this, id] { FinishUnlock(id); });
    seq.SetTarget(this);
    pendingUnlocks_.push_back({id, page, tiles[static_cast<size_t>(index)], seq});
}

void ShopScreen::FinishUnlock(int id) {
    auto it = std::find_if(pendingUnlocks_.begin(), pendingUnlocks_.end(), [id](const PendingUnlock& p) { return p.id == id; });
    if (it == pendingUnlocks_.end()) return;
    PendingUnlock done = *it;
    pendingUnlocks_.erase(it);
    ShopItem* tile = done.tile;
    auto& keys = GameStorage::Keys();
    keys.SetInt(tile->ItemName, 1);
    keys.SetString(kCurrentBallKey, tile->ItemName);
    keys.Save();
    tile->Unlock();
    ChangeSelector(tile);
    // The lock of the page the unlock ran on: the player may have paged away meanwhile, and
    // releasing the other page's lock would leave this page's unlock button dead.
    PageLock(done.page) = false;
    OnSelect(tile);
}

// ---- selection ----

void ShopScreen::OnSelect(ShopItem* shopItem) {
    if (!shopItem || shopItem->IsLock || shopItem->itemType != ItemType::Ball) return;
    auto& keys = GameStorage::Keys();
    keys.SetString(kCurrentBallKey, shopItem->ItemName);
    keys.Save();
    currentBall = shopItem;
    ChangeSelector(shopItem);
    SkinBallItem* skin = SkinManager::instance ? SkinManager::instance->GetBall(shopItem->ItemName) : nullptr;
    if (!skin) {
        // Tiles are built from the catalogue, so this is a data fault; keep the balls as they are.
        engine::Log::Warning("#### ShopScreen.OnSelect: no skin named \"", shopItem->ItemName, "\"");
        return;
    }
    GameManager* gm = GameManager::instance();
    if (!gm) return;
    if (gm->BallsPool) gm->BallsPool->ReturnAll();
    gm->CurrentBallSkin = skin;
    if (gm->BallsPool) {
        gm->BallsPool->SetTemplate(skin->ItemTemplate);
        gm->BallsPool->DropIdle();
    }
    if (LevelManager* lm = LevelManager::instance()) lm->CreateStartBalls();
}

// ---- gem videos ----

void ShopScreen::RewardCoin() {
    PlayClick();
    AdControl::Instance().ShowRwAd(
        "video",
        [this] {
            GameManager* gm = GameManager::instance();
            if (!gm) return;
            gm->GemCollect(kRewardCoinGems);
            SetGems(gm->GemCounter);
            UpdateButtons(false);
        },
        nullptr, nullptr);
}

void ShopScreen::ShopRVBtnClick() {
    if (shopRVBtnLock) return;
    shopRVBtnLock = true;
    PlayClick();
    GameManager* gm = GameManager::instance();
    if (gm) gm->SendRVClicked(kShopRVLocation);
    std::weak_ptr<void> life = Life();
    KorvoRewardedAds::Show(kShopRVLocation, [this, life](bool shouldReward) {
        if (life.expired()) return;
        GameManager* gm = GameManager::instance();
        if (shouldReward && gm) {
            gm->SendRVWatched(kShopRVLocation);
            gm->SaveData(gm->CurrentLevel);
            int from = gm->GemCounter;
            auto shown = std::make_shared<int>(from);
            int id = nextId_++;
            pendingVideoGems_ += kShopRVGems;
            engine::Sequence seq = engine::tween::NewSequence(GetWorld());
            seq.AppendInterval(1.1f);
            seq.Append(engine::tween::To(GetWorld(), [shown] { return *shown; },
                                         [this, shown](const int& v) {
                                             *shown = v;
                                             SetGems(v);
                                         },
                                         from + kShopRVGems, 0.5f));
            seq.OnComplete([this, id] { CreditVideoGems(id); });
            seq.SetTarget(this);
            pendingCountUps_.push_back({id, seq});
            GemFlight();
        }
        shopRVBtnLock = false;
        if (gm) SetGems(gm->GemCounter);
    });
}

void ShopScreen::CreditVideoGems(int id) {
    auto it = std::find_if(pendingCountUps_.begin(), pendingCountUps_.end(), [id](const PendingCountUp& p) { return p.id == id; });
    if (it == pendingCountUps_.end()) return;
    pendingCountUps_.erase(it);
    pendingVideoGems_ -= kShopRVGems;
    GameManager* gm = GameManager::instance();
    if (!gm) return;
    gm->GemCollect(kShopRVGems);
    SetGems(gm->GemCounter);
    UpdateButtons(KorvoRewardedAds::IsReady());
}

void ShopScreen::GemFlight() {
    if (!GemTemplate) return;
    if (!gemPool_) gemPool_ = std::make_unique<engine::ObjectPool>(GetWorld(), "ShopGems", GemTemplate);
    engine::Node* root = GetNode();
    engine::Vec3 target = GemImage ? GemImage->GetNode()->Position() : root->Position();
    engine::Random& rnd = GetWorld().GetRandom();
    auto flight = std::make_shared<std::vector<engine::Node*>>();
    engine::Sequence seq = engine::tween::NewSequence(GetWorld());
    for (int i = 0; i < kFlightGems; ++i) {
        engine::Node* gem = gemPool_->Take(root->Position(), engine::Identity(), root);
        if (!gem) break;
        if (auto* rt = gem->GetComponent<engine::RectTransform>()) {
            float x = rnd.Range(-200.0f, 200.0f);
            float y = rnd.Range(-200.0f, 200.0f);
            rt->SetAnchoredPosition({x, y});
        }
        flight->push_back(gem);
        seq.Insert(0.5f, engine::tween::Move(gem, target, 0.6f).SetEase(engine::Ease::OutCubic));
    }
    std::weak_ptr<void> life = Life();
    seq.InsertCallback(1.2f, [this, life, flight] {
        if (life.expired() || !gemPool_) return;
        for (engine::Node* g : *flight)
            if (gemPool_->IsTaken(g)) gemPool_->Return(g);
    });
    seq.SetTarget(this);
    gemFlightSequence_ = seq;
}

// ---- not-available variants, pages, closing ----

void ShopScreen::NotAbaliableUnlockBtnClick() {
    GameManager* gm = GameManager::instance();
    if (gm && gm->noGoldScreen) gm->noGoldScreen->GetNode()->SetActive(true);
}

void ShopScreen::RestoreRVLabel() {
    if (!rvLabelToRestore_) return;
    if (NotAvaliableShopRVText) NotAvaliableShopRVText->SetText(*rvLabelToRestore_);
    rvLabelToRestore_.reset();
}

void ShopScreen::NotAbaliableRVBtnClick() {
    notAvaliableRVSequence.Kill(true);
    RestoreRVLabel();  // in case a reset killed the restore without running it
    if (!NotAvaliableShopRVText) return;
    rvLabelToRestore_ = NotAvaliableShopRVText->GetText();
    NotAvaliableShopRVText->SetText("暂未解锁");
    notAvaliableRVSequence = engine::tween::NewSequence(GetWorld());
    notAvaliableRVSequence.AppendInterval(1.0f);
    notAvaliableRVSequence.AppendCallback([this] { RestoreRVLabel(); });
    notAvaliableRVSequence.SetTarget(this);
}

void ShopScreen::ChangePage() { UpdateButtons(KorvoRewardedAds::IsReady()); }

void ShopScreen::Close() {
    if (HSS) HSS->SetPage(0, false);
    PlayClick();
    // Before the reset, so the rebuilt level already has the skin a running unlock lands on.
    FinishPendingWork();
    GameManager* gm = GameManager::instance();
    if (gm) {
        gm->Reset();
        if (gm->mainScreen) gm->mainScreen->GetNode()->SetActive(true);
    }
    GetNode()->SetActive(false);
}

// ---- the shop's look ----

namespace {

using engine::Color;
using engine::Node;
using engine::Vec2;
using engine::Vec3;

constexpr Vec2 kTileSize{290, 400};
constexpr float kTileStepX = 320;
constexpr float kTileStepY = 430;
constexpr float kTileTopY = 215;
constexpr Vec2 kBallPictureSize{236, 236};
constexpr Color kBackdrop{0.10f, 0.07f, 0.20f, 0.96f};
constexpr Color kTileColor{0.30f, 0.23f, 0.48f, 1.0f};
constexpr Color kLockShade{0.06f, 0.03f, 0.12f, 0.58f};
constexpr Color kHostVideo{0.86f, 0.34f, 0.78f, 1.0f};
constexpr Color kDotOff{1, 1, 1, 0.3f};

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

float Smooth(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// The pattern's own frame, tipped towards the viewer so bands and segments read as a sphere.
Vec3 PatternFrame(const Vec3& n) {
    const float tz = 0.38f, tx = -0.55f;
    float x = n.x * std::cos(tz) - n.y * std::sin(tz);
    float y = n.x * std::sin(tz) + n.y * std::cos(tz);
    float z = n.z;
    return {x, y * std::cos(tx) - z * std::sin(tx), y * std::sin(tx) + z * std::cos(tx)};
}

// Surface colour of the ball at pattern-frame normal p: segments (style 0), latitude bands
// (style 1) or spots on the first colour (style 2). One colour: plain.
Color PatternColor(const std::vector<Color>& colors, int style, const Vec3& p) {
    const int k = static_cast<int>(colors.size());
    if (k <= 1) return colors.empty() ? Color{0.95f, 0.95f, 0.93f, 1} : colors[0];
    constexpr float kPi = 3.14159265f;
    if (style == 0) {
        float phi = std::atan2(p.z, p.x);
        int segments = 2 * k;
        int s = static_cast<int>(std::floor((phi + kPi) / (2 * kPi) * segments)) % segments;
        return colors[static_cast<size_t>(s % k)];
    }
    if (style == 1) {
        float lat = std::asin(std::clamp(p.y, -1.0f, 1.0f)) / (kPi / 2);
        int bands = 2 * k + 1;
        int b = std::clamp(static_cast<int>(std::floor((lat + 1) * 0.5f * bands)), 0, bands - 1);
        return colors[static_cast<size_t>(b % k)];
    }
    // Spots on a Fibonacci lattice, so they spread evenly over the sphere.
    constexpr int kSpots = 16;
    const float cosRadius = std::cos(0.36f);
    for (int i = 0; i < kSpots; ++i) {
        float y = 1 - (i + 0.5f) * 2.0f / kSpots;
        float r = std::sqrt(std::max(0.0f, 1 - y * y));
        float a = i * 2.39996323f;
        Vec3 c{r * std::cos(a), y, r * std::sin(a)};
        if (p.x * c.x + p.y * c.y + p.z * c.z > cosRadius) return colors[static_cast<size_t>(1 + i % (k - 1))];
    }
    return colors[0];
}

// A shaded ball with a soft shadow under it: diffuse light from the upper left, a specular
// highlight, a darker rim, supersampled edges. Rows top to bottom, straight alpha.
std::vector<uint8_t> BallPicture(const std::vector<Color>& colors, int style, int size) {
    std::vector<uint8_t> out(static_cast<size_t>(size * size * 4), 0);
    const float cx = size * 0.5f, cy = size * 0.45f, radius = size * 0.40f;
    const Vec3 light = glm::normalize(Vec3{-0.45f, 0.62f, 0.64f});
    const Vec3 half = glm::normalize(light + Vec3{0, 0, 1});
    constexpr int kSub = 3;
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            float r = 0, g = 0, b = 0, cover = 0;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    float x = (px + (sx + 0.5f) / kSub - cx) / radius;
                    float y = (cy - (py + (sy + 0.5f) / kSub)) / radius;
                    float d2 = x * x + y * y;
                    if (d2 > 1) continue;
                    Vec3 n{x, y, std::sqrt(1 - d2)};
                    Color base = PatternColor(colors, style, PatternFrame(n));
                    float diffuse = std::max(0.0f, glm::dot(n, light));
                    float shade = (0.34f + 0.74f * diffuse) * (0.82f + 0.18f * n.z);
                    float specular = std::pow(std::max(0.0f, glm::dot(n, half)), 48.0f) * 0.9f +
                                 std::pow(std::max(0.0f, glm::dot(n, half)), 6.0f) * 0.10f;
                    r += base.r * shade + specular;
                    g += base.g * shade + specular;
                    b += base.b * shade + specular;
                    cover += 1;
                }
            constexpr float kSamples = kSub * kSub;
            float a = cover / kSamples;
            // The shadow: an ellipse just below the ball, under whatever the ball leaves uncovered.
            float ex = (px + 0.5f - cx) / (radius * 0.78f);
            float ey = (py + 0.5f - (cy + radius * 1.04f)) / (radius * 0.15f);
            float shadow = 0.38f * (1 - Smooth(0.35f, 1.0f, std::sqrt(ex * ex + ey * ey)));
            float outA = a + shadow * (1 - a);
            size_t o = static_cast<size_t>((py * size + px) * 4);
            if (outA <= 0) continue;
            // Premultiplied mix of ball over a black shadow, back to straight alpha.
            float k = cover > 0 ? 1.0f / cover : 0.0f;
            out[o + 0] = ToByte(r * k * a / outA);
            out[o + 1] = ToByte(g * k * a / outA);
            out[o + 2] = ToByte(b * k * a / outA);
            out[o + 3] = ToByte(outA);
        }
    return out;
}

// The selection frame: a gold rounded outline with a soft glow, as a picture of w x h pixels.
std::vector<uint8_t> FramePicture(int w, int h, float radius, float thickness, float glow) {
    std::vector<uint8_t> out(static_cast<size_t>(w * h * 4), 0);
    const float hx = w * 0.5f - glow, hy = h * 0.5f - glow;
    const Color top{1.0f, 0.93f, 0.50f, 1}, bottom{1.0f, 0.70f, 0.12f, 1};
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            float x = std::abs(px + 0.5f - w * 0.5f) - (hx - radius);
            float y = std::abs(py + 0.5f - h * 0.5f) - (hy - radius);
            float outside = std::sqrt(std::max(x, 0.0f) * std::max(x, 0.0f) + std::max(y, 0.0f) * std::max(y, 0.0f));
            float d = outside + std::min(std::max(x, y), 0.0f) - radius;  // < 0 inside the rounded rect
            float band = Smooth(-thickness - 1, -thickness, d) * (1 - Smooth(-1, 0.5f, d));
            float halo = d > 0 ? 0.55f * (1 - Smooth(0, glow, d)) : 0.0f;
            float a = std::max(band, halo);
            if (a <= 0) continue;
            Color c = Color::Lerp(top, bottom, static_cast<float>(py) / static_cast<float>(h));
            // A pale line along the middle of the band gives the frame some metal.
            float shine = 1 - Smooth(0, thickness * 0.22f, std::abs(d + thickness * 0.45f));
            c = Color::Lerp(c, Color{1, 1, 0.9f, 1}, shine * 0.6f * band);
            size_t o = static_cast<size_t>((py * w + px) * 4);
            out[o + 0] = ToByte(c.r);
            out[o + 1] = ToByte(c.g);
            out[o + 2] = ToByte(c.b);
            out[o + 3] = ToByte(a);
        }
    return out;
}

// A white "play" triangle for the video buttons.
std::vector<uint8_t> PlayPicture(int size) {
    std::vector<uint8_t> out(static_cast<size_t>(size * size * 4), 0);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            float x = (px + 0.5f) / size, y = (py + 0.5f) / size;
            // Triangle (0.2, 0.12) - (0.2, 0.88) - (0.88, 0.5), edges softened by a pixel.
            float e = 1.0f / size;
            float left = x - 0.2f;
            float upper = (0.88f - x) * 0.38f / 0.68f - (0.5f - y);
            float lower = (0.88f - x) * 0.38f / 0.68f - (y - 0.5f);
            float a = Smooth(-e, e, std::min({left, upper, lower}));
            if (a <= 0) continue;
            size_t o = static_cast<size_t>((py * size + px) * 4);
            out[o + 0] = out[o + 1] = out[o + 2] = 255;
            out[o + 3] = ToByte(a);
        }
    return out;
}

engine::Image* Picture(engine::World& w, const std::string& name, Node* parent, const Vec2& pos, const Vec2& size,
                       int pw, int ph, std::vector<uint8_t> rgba) {
    engine::Image* img = style::Deco(w, name, parent, engine::UiShape::Rect, style::kWhite, pos, size);
    img->SetPixels(pw, ph, std::move(rgba));
    return img;
}

// A picture drawn the first time it is shown: the shop's skin pictures took half of a headless
// start-up, for a screen most runs never open.
class PictureOnFirstShow : public engine::Component {
public:
    engine::Image* image = nullptr;
    int width = 0, height = 0;
    std::function<std::vector<uint8_t>()> draw;
    void OnEnable() override {
        if (!draw || !image) return;
        image->SetPixels(width, height, draw());
        draw = nullptr;
    }
};

engine::Image* LazyPicture(engine::World& w, const std::string& name, Node* parent, const Vec2& pos, const Vec2& size,
                           int pw, int ph, std::function<std::vector<uint8_t>()> draw) {
    engine::Image* img = style::Deco(w, name, parent, engine::UiShape::Rect, style::kWhite, pos, size);
    auto* lazy = img->GetNode()->AddComponent<PictureOnFirstShow>();
    lazy->image = img;
    lazy->width = pw;
    lazy->height = ph;
    lazy->draw = std::move(draw);
    if (img->GetNode()->ActiveInTree()) lazy->OnEnable();
    return img;
}

// The colours a skin's balls come in; skins on the theme's colours show the original set.
std::vector<Color> SkinColors(const SkinBallItem* skin) {
    std::vector<Color> colors;
    bool useTheme = !skin || skin->isDefaultBallMaterials || skin->materials.empty();
    if (!useTheme) {
        for (const auto& m : skin->materials)
            if (m) colors.push_back(m->MainColor());
    } else if (MaterialManager* mm = MaterialManager::instance()) {
        for (const auto& m : mm->OriginalBallMaterials)
            if (m) colors.push_back(m->MainColor());
    }
    if (colors.empty()) colors = {{0.95f, 0.30f, 0.35f, 1}, {1.0f, 0.80f, 0.20f, 1}, {0.25f, 0.65f, 1.0f, 1}};
    return colors;
}

// A button's content: an optional play icon, a gem and a label, laid out left to right.
engine::Text* OfferContent(engine::World& w, Node* button, const std::string& text, bool play, float labelX) {
    if (play) Picture(w, "Play", button, {-190, 0}, {62, 62}, 48, 48, PlayPicture(48));
    style::Deco(w, "Gem", button, engine::UiShape::Gem, style::kGem, {play ? -100.0f : 45.0f, 0}, {70, 70});
    return style::Label(w, "Label", button, text, style::kButtonSize, {labelX, 0}, {300, 120});
}

} // namespace

ShopScreen* BuildShopScreen(engine::World& w, engine::Node* screensRoot, SkinManager* skins) {
    using engine::UiShape;
    Node* root = screens::ScreenRoot(w, screensRoot, "ShopScreen");
    // Added first: its creation step waits for the first activation, when the tree below exists.
    auto* shop = root->AddComponent<ShopScreen>();

    // The full-screen panel takes every press, so nothing reaches the main screen or the maze.
    engine::Image* backdrop = engine::CreateImage(w, "Panel", root, UiShape::Rect, kBackdrop, {0, 0}, {0, 0});
    backdrop->GetNode()->GetComponent<engine::RectTransform>()->Stretch();
    engine::Image* card = style::Deco(w, "Card", root, UiShape::RoundedRect, style::kPanel, {0, 10}, {1030, 1800});
    card->SetCornerRadius(64);

    style::Label(w, "Title", root, "皮肤商店", style::kHeadingSize, {0, 800}, {700, 130}, style::kGold);
    dialog::CloseCross(w, "CloseBtn", root, {425, 800})->AddListener([shop] { shop->Close(); });

    engine::Image* pill = style::Deco(w, "GemsPanel", root, UiShape::RoundedRect, kTileColor, {0, 660}, {380, 112});
    pill->SetCornerRadius(56);
    shop->GemImage = style::Deco(w, "GemImage", pill->GetNode(), UiShape::Gem, style::kGem, {-128, 0}, {84, 84});
    shop->GemsCounter = style::Label(w, "GemsCounter", pill->GetNode(), "0", 72, {40, 0}, {250, 100});

    // The paged tiles. The view itself catches drags that start between tiles.
    engine::Image* viewImage = engine::CreateImage(w, "HSS", root, UiShape::Rect, style::kClear, {0, 130}, {1000, 900});
    Node* view = viewImage->GetNode();
    auto* hss = view->AddComponent<engine::PagedScrollView>();
    auto* content = engine::CreateRect(w, "Content", view);
    shop->HSS = hss;
    std::vector<std::vector<std::string>> pages = skins ? skins->ShopPages : std::vector<std::vector<std::string>>{};
    pages.resize(2);
    std::vector<Node*> pageNodes;
    for (int p = 0; p < 2; ++p) {
        Node* page = engine::CreateRect(w, p == 0 ? "Page1" : "Page2", content->GetNode())->GetNode();
        pageNodes.push_back(page);
        for (size_t i = 0; i < pages[static_cast<size_t>(p)].size(); ++i) {
            const std::string& name = pages[static_cast<size_t>(p)][i];
            Vec2 pos{(static_cast<float>(i % 3) - 1) * kTileStepX, kTileTopY - static_cast<float>(i / 3) * kTileStepY};
            engine::Button* b = engine::CreateButton(w, name, page, "", pos, kTileSize, kTileColor);
            Node* tile = b->GetNode();
            tile->GetComponent<engine::Image>()->SetCornerRadius(44);
            auto* item = tile->AddComponent<ShopItem>();
            item->ItemName = name;
            b->AddListener([shop, item] { shop->OnSelect(item); });

            const SkinBallItem* skin = skins ? skins->GetBall(name) : nullptr;
            int index = skin ? static_cast<int>(skin - skins->Balls.data()) : static_cast<int>(i);
            constexpr int kPx = 200;
            LazyPicture(w, "Ball", tile, {0, 45}, kBallPictureSize, kPx, kPx,
                        [colors = SkinColors(skin), style = index % 3] { return BallPicture(colors, style, kPx); });
            style::Label(w, "Name", tile, name, style::kSmallSize, {0, -150}, {270, 60});

            engine::Image* shade = style::Deco(w, "LockImg", tile, UiShape::RoundedRect, kLockShade, {0, 0}, kTileSize);
            shade->SetCornerRadius(44);
            style::Deco(w, "Lock", shade->GetNode(), UiShape::Lock, style::kWhite, {0, 40}, {120, 150});
            item->LockImg = shade->GetNode();
            (p == 0 ? shop->Page1 : shop->Page2).push_back(item);
        }
    }
    hss->SetContent(content);

    // The frame, last child of the first page until a tile is selected.
    Vec2 frameSize = kTileSize + Vec2{40, 40};
    shop->Selector = Picture(w, "Selector", pageNodes[0], {-kTileStepX, kTileTopY}, frameSize, static_cast<int>(frameSize.x),
                             static_cast<int>(frameSize.y), FramePicture(static_cast<int>(frameSize.x),
                                                                         static_cast<int>(frameSize.y), 50, 14, 12))
                         ->GetNode();

    // Page dots.
    std::vector<engine::Image*> dots;
    for (int p = 0; p < 2; ++p)
        dots.push_back(style::Deco(w, p == 0 ? "Dot1" : "Dot2", root, UiShape::Circle, p == 0 ? style::kWhite : kDotOff,
                                  {(p == 0 ? -1.0f : 1.0f) * 32, -350}, {30, 30}));
    hss->AddPageChangedListener([dots](int page) {
        for (size_t i = 0; i < dots.size(); ++i) dots[i]->SetColor(static_cast<int>(i) == page ? style::kWhite : kDotOff);
    });
    hss->AddPageChangedListener([shop](int) { shop->ChangePage(); });

    // Buttons.
    Node* buttons = engine::CreateRect(w, "ButtonsPanel", root, {0, -620}, {1000, 500})->GetNode();
    shop->ButtonsPanel = buttons;
    const std::string priceText = std::to_string(shop->price);
    auto unlockButton = [&](const std::string& name, const Color& color, std::function<void()> click) {
        engine::Button* b = style::ButtonWithLabel(w, name, buttons, "", {0, 160}, {600, 150}, color, std::move(click));
        Node* n = b->GetNode();
        engine::Text* label = style::Label(w, "Label", n, "解锁", style::kButtonSize, {-110, 0}, {220, 120});
        style::Deco(w, "Gem", n, UiShape::Gem, style::kGem, {40, 0}, {70, 70});
        style::Label(w, "Price", n, priceText, style::kButtonSize, {150, 0}, {160, 120});
        return std::pair{n, label};
    };
    shop->UnlockBtn = unlockButton("UnlockBtn", style::kGreen, [shop] { shop->UnlockRandom(); }).first;
    auto notUnlock = unlockButton("NotAvaliableUnlockBtn", style::kGrey, [shop] { shop->NotAbaliableUnlockBtnClick(); });
    shop->NotAvaliableUnlockBtn = notUnlock.first;
    shop->NotAvaliableUnlockBtnText = notUnlock.second;

    // Stacked: with the kit's videos switched off the host's offer stands alone, centred.
    const Vec2 offerSize{600, 140};
    const std::string kitText = "+" + std::to_string(ShopScreen::kShopRVGems);
    engine::Button* rv = style::ButtonWithLabel(w, "ShopRVButton", buttons, "", {0, -165}, offerSize, style::kOrange,
                                                [shop] { shop->ShopRVBtnClick(); });
    OfferContent(w, rv->GetNode(), kitText, true, 75);
    shop->ShopRVButton = rv->GetNode();
    engine::Button* notRv = style::ButtonWithLabel(w, "NotAvaliableShopRVButton", buttons, "", {0, -165}, offerSize,
                                                   style::kGrey, [shop] { shop->NotAbaliableRVBtnClick(); });
    shop->NotAvaliableShopRVText = OfferContent(w, notRv->GetNode(), kitText, true, 75);
    shop->NotAvaliableShopRVButton = notRv->GetNode();
    // The host's video: bound by the screen itself on its first frame.
    shop->RewardBtn = style::ButtonWithLabel(w, "RewardBtn", buttons, "", {0, -5}, offerSize, kHostVideo);
    OfferContent(w, shop->RewardBtn->GetNode(), "+" + std::to_string(ShopScreen::kRewardCoinGems), true, 75);

    shop->GemTemplate = [](engine::World& world, Node* parent) {
        return style::Deco(world, "FlyingGem", parent, UiShape::Gem, style::kGem, {0, 0}, {64, 64})->GetNode();
    };
    return shop;
}
