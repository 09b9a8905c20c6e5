// The skin shop's behaviour: tiles and their stored unlock states, the selection, the random
// unlock with its hopping frame, skin changes of the ball pool, the two gem videos and what
// closing finishes. The node tree, positions and pictures are built in shop_layout.cpp.
#include "game/screens/shop_screen.h"

#include <algorithm>
#include <chrono>
#include <random>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/tween/tweens.h"
#include "engine/ui/ui.h"
#include "game/balls/rotate_controller.h"
#include "game/base/ab_test_variables.h"
#include "game/base/audio_manager.h"
#include "game/base/game_storage.h"
#include "game/flow/game_manager.h"
#include "game/flow/strings.h"
#include "game/host/ad_control.h"
#include "game/level/level.h"
#include "game/level/level_manager.h"
#include "game/level/skin_manager.h"
#include "game/publisher/publisher_kit.h"
#include "game/screens/main_screen.h"
#include "game/screens/settings_screens.h"
#include "game/ui/change_front_manger.h"
#include "game/ui/ui_utils.h"

namespace {

// The key does two jobs: its value is the ItemName of the chosen skin, and its mere presence tells
// Awake that the first-run data exists. Removing it makes the next Awake run InitData, which sets
// the unlock states back to their first-run values.
constexpr const char* kCurrentBallKey = "current_ball";
constexpr const char* kShopRVLocation = "ShopCoinsReward";

// The shuffle of the hop targets has a generator of its own, seeded once per process from the
// clock, so it never disturbs the shared (seedable) engine sequence.
std::mt19937& ShuffleGenerator() {
    static std::mt19937 gen(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return gen;
}

// Walks down from the end and swaps each slot with a random one at or below it: four entries draw
// from 0..3, 0..2, then 0..1. Stopping at i > 1 leaves empty and one-entry lists alone and keeps
// the unsigned i - 1 from wrapping.
void FisherYates(std::vector<int>& v) {
    auto& gen = ShuffleGenerator();
    for (size_t i = v.size(); i > 1; --i) {
        std::uniform_int_distribution<size_t> pick(0, i - 1);
        std::swap(v[i - 1], v[pick(gen)]);
    }
}

void PlayClick(engine::World& world) {
    if (AudioManager* am = AudioManager::instance(world)) am->PlayButtonClick();
}

// Without a variables object the default-constructed flags decide, so callers get an answer in
// either case.
bool HasNoRV(engine::World& world) {
    ABTestVariables* ab = ABTestVariables::instance(world);
    return ab ? ab->HasNoRV() : ABTestFlags{}.hasNoRV;
}

void Show(engine::Node* n, bool on) {
    if (n) n->SetActive(on);
}

// Null when there is no level manager or no current level, so callers must test the result.
RotateController* LevelController(engine::World& world) {
    LevelManager* lm = LevelManager::instance(world);
    return lm && lm->CurrentLevel ? lm->CurrentLevel->Controller : nullptr;
}

} // namespace

// ---- ShopItem ----

void ShopItem::Lock() {
    // Only the tile in memory changes here; the stored state is written by InitData and
    // FinishUnlock. OnSelect tests this flag, not the picture.
    IsLock = true;
    Show(LockImg, true);
}

void ShopItem::Unlock() {
    IsLock = false;
    Show(LockImg, false);
}

// ---- ShopScreen: lifecycle ----

void ShopScreen::Awake() {
    if (!GameStorage::Keys(GetWorld()).HasKey(kCurrentBallKey)) InitData();
    ChangeFrontManger::Instance(GetWorld()).FrontChange(GetNode());
}

void ShopScreen::Start() {
    OpenShop();
    if (RewardBtn) RewardBtn->AddListener([this] { RewardCoin(); });
}

void ShopScreen::OnEnable() {
    // Until Start has run OpenShop once, started is false and the refresh is left to Start. Later
    // openings re-read the stored states and the gems here.
    if (started) OpenShop();
    page1Lock = false;
    page2Lock = false;
    // An id of 0 means no handler is registered. Dropping an earlier one first keeps this screen
    // to a single registration however often it is enabled.
    if (rvCheckHandler_) KorvoRewardedAds::RemoveReadyHandler(GetWorld(), rvCheckHandler_);
    rvCheckHandler_ = KorvoRewardedAds::AddReadyHandler(GetWorld(), [this](bool ready) { RVCheck(ready); });
    UpdateButtons(KorvoRewardedAds::IsReady(GetWorld()));
    auto pulse = [](engine::Node* n) -> engine::Tween {
        if (!n) return {};
        // A pulse killed halfway leaves the node at an in-between scale, and the next one would
        // then swing between that and 1.1. The loop has no end of its own, so OnDisable has to
        // kill it.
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
    // Runs before the main screen's counter is refreshed, because it may still credit gems that
    // the counter must show.
    FinishPendingWork();
    GameManager* gm = GameManager::instance(GetWorld());
    if (gm && gm->mainScreen) gm->mainScreen->UpdateCounter();
    rvRecheckSequence.Kill();
    ShopRVButtonTweener.Kill();
    NotAvaliableShopRVButtonTweener.Kill();
    if (RotateController* c = LevelController(GetWorld())) c->SetEnabled(true);
    if (rvCheckHandler_) KorvoRewardedAds::RemoveReadyHandler(GetWorld(), rvCheckHandler_);
    rvCheckHandler_ = 0;
}

void ShopScreen::OnDestroy() {
    // May run twice, from OnDisable on a pending destroy and again as the component's own destroy
    // call. Zeroing the id makes the second run do nothing.
    if (rvCheckHandler_) KorvoRewardedAds::RemoveReadyHandler(GetWorld(), rvCheckHandler_);
    rvCheckHandler_ = 0;
}

// The game manager's reset kills every tween without completing it, and closing the shop resets.
// What those tweens were still to do must not be lost with them: the paid unlock lands, the won
// gems are credited, the borrowed label comes back, the flying gems go home.
void ShopScreen::FinishPendingWork() {
    // FinishUnlock erases the entry it is given, which is what ends this loop. The id is copied
    // first because the entry is gone afterwards, and the sequence is killed so that it cannot go
    // on moving the frame.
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
    // This kill does not run the sequence's callback, so the label has to be put back by hand on
    // the next line.
    notAvaliableRVSequence.Kill();
    RestoreRVLabel();
    gemFlightSequence_.Kill();
    if (gemPool_) gemPool_->ReturnAll();
}

// ---- data ----

void ShopScreen::InitData() {
    auto& keys = GameStorage::Keys(GetWorld());
    for (ShopItem* t : Page1) keys.SetInt(t->ItemName, 0);
    for (ShopItem* t : Page2) keys.SetInt(t->ItemName, 0);
    // Comes after the zeros so that the 1 for the first tile stands. With an empty first page no
    // current_ball is written, and the next Awake will run InitData again.
    if (!Page1.empty()) {
        keys.SetInt(Page1.front()->ItemName, 1);
        keys.SetString(kCurrentBallKey, Page1.front()->ItemName);
    }
    keys.Save();
}

void ShopScreen::OpenShop() {
    auto& keys = GameStorage::Keys(GetWorld());
    std::string key = keys.GetString(kCurrentBallKey, "");
    // The lists hold tile indexes within their page, in ascending order: stored states 1, 0, 1, 0
    // give {1, 3}. They are rebuilt on each call, since appending to the old ones would list tiles
    // twice.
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
            // A tile with no stored key reads as 0, so a skin added after the first run starts out
            // locked.
            if (keys.GetInt(t->ItemName, 0) == 1) {
                t->Unlock();
            } else {
                locked.push_back(static_cast<int>(i));
                t->Lock();
            }
        }
    }
    GameManager* gm = GameManager::instance(GetWorld());
    SetGems(gm ? gm->GemCounter : 0);
    started = true;
    UpdateButtons(KorvoRewardedAds::IsReady(GetWorld()));
}

void ShopScreen::UpdateButtons(bool isRvReady) {
    // Everything is hidden first, then at most one button of each pair is shown. At a price of
    // 500, 499 gems give the not-available unlock button and 500 the real one. With HasNoRV both
    // video buttons stay hidden, though shopCoinsRVButtonActive still follows readiness.
    Show(UnlockBtn, false);
    Show(NotAvaliableUnlockBtn, false);
    Show(ShopRVButton, false);
    Show(NotAvaliableShopRVButton, false);
    GameManager* gm = GameManager::instance(GetWorld());
    int gems = gm ? gm->GemCounter : 0;
    if (gems < price) Show(NotAvaliableUnlockBtn, true);
    else Show(UnlockBtn, true);
    bool noRV = HasNoRV(GetWorld());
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
    // The frame goes under the tile first so that a zero offset means the tile's own place; the
    // second SetParent then moves it to the page while keeping that place.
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
    // Held from the tap until FinishUnlock, so a second tap during the animation cannot pay for
    // another unlock on the same page.
    bool& lock = PageLock(page);
    if (lock) return;
    lock = true;
    GameManager* gm = GameManager::instance(GetWorld());
    std::vector<int>& locked = LockedList(page);
    if (locked.empty() || !gm || gm->GemCounter < price) {
        page1Lock = false;
        page2Lock = false;
        return;
    }
    std::vector<ShopItem*>& tiles = PageTiles(page);
    engine::Random& rnd = GetWorld().GetRandom();
    // The draw is a position in the locked list, and the value there is the tile index: {2, 5, 7}
    // with u = 1 gives tile 5 and leaves {2, 7}. Erasing it now keeps it from being drawn again
    // and keeps the hops off the winning tile.
    int u = rnd.Range(0, static_cast<int>(locked.size()));
    int index = locked[static_cast<size_t>(u)];
    locked.erase(locked.begin() + u);
    std::vector<int> shuffled = locked;
    FisherYates(shuffled);

    // The price is taken and saved before the animation starts. From here the unlock is owed,
    // which is why it is kept in pendingUnlocks_ until it lands.
    gm->SpendGems(price);
    SetGems(gm->GemCounter);
    gm->SaveData(gm->CurrentLevel);
    UpdateButtons(KorvoRewardedAds::IsReady(GetWorld()));

    engine::Sequence seq = engine::tween::NewSequence(GetWorld());
    // With fewer than two other locked tiles there is nowhere to hop, so only the landing delay of
    // 0.075 s remains. With hops the whole run takes 6 x 0.1 + 0.075 = 0.675 s.
    if (shuffled.size() > 1) {
        int n = static_cast<int>(shuffled.size());
        int previous = 0;
        for (int hop = 0; hop < kHops; ++hop) {
            int b = rnd.Range(0, n);
            // Redraws so that the frame visibly moves on each hop. The limit keeps the loop
            // finite; with two tiles, all twelve draws repeat the previous one about once in 4096
            // hops.
            for (int retry = 0; retry < 11 && b == previous; ++retry) b = rnd.Range(0, n);
            previous = b;
            ShopItem* over = tiles[static_cast<size_t>(shuffled[static_cast<size_t>(b)])];
            seq.AppendInterval(kHopInterval);
            seq.AppendCallback([this, over] { ChangeSelector(over); });
        }
    }
    seq.AppendInterval(kLandInterval);
    // The callback carries an id rather than a pointer to the entry, because entries move when the
    // vector grows or erases.
    int id = nextId_++;
    seq.OnComplete([this, id] { FinishUnlock(id); });
    seq.SetTarget(this);
    pendingUnlocks_.push_back({id, page, tiles[static_cast<size_t>(index)], seq});
}

void ShopScreen::FinishUnlock(int id) {
    auto it = std::find_if(pendingUnlocks_.begin(), pendingUnlocks_.end(), [id](const PendingUnlock& p) { return p.id == id; });
    // The entry's presence is the proof that the unlock is still owed. Whichever comes first, the
    // sequence's end or FinishPendingWork, lands it; a later call finds nothing.
    if (it == pendingUnlocks_.end()) return;
    // Copied because the erase invalidates the iterator, and the page and tile are needed below.
    PendingUnlock done = *it;
    pendingUnlocks_.erase(it);
    ShopItem* tile = done.tile;
    auto& keys = GameStorage::Keys(GetWorld());
    keys.SetInt(tile->ItemName, 1);
    keys.SetString(kCurrentBallKey, tile->ItemName);
    keys.Save();
    tile->Unlock();
    ChangeSelector(tile);
    // The lock of the page the unlock ran on: the player may have paged away meanwhile, and
    // releasing the other page's lock would leave this page's unlock button dead.
    PageLock(done.page) = false;
    // Must follow tile->Unlock(), since OnSelect ignores locked tiles and the new skin would not
    // be put on the balls.
    OnSelect(tile);
}

// ---- selection ----

void ShopScreen::OnSelect(ShopItem* shopItem) {
    if (!shopItem || shopItem->IsLock || shopItem->itemType != ItemType::Ball) return;
    auto& keys = GameStorage::Keys(GetWorld());
    keys.SetString(kCurrentBallKey, shopItem->ItemName);
    keys.Save();
    currentBall = shopItem;
    ChangeSelector(shopItem);
    SkinManager* skins = SkinManager::instance(GetWorld());
    SkinBallItem* skin = skins ? skins->GetBall(shopItem->ItemName) : nullptr;
    if (!skin) {
        // Tiles are built from the catalogue, so this is a data fault; keep the balls as they are.
        engine::Log::Warning("#### ShopScreen.OnSelect: no skin named \"", shopItem->ItemName, "\"");
        return;
    }
    GameManager* gm = GameManager::instance(GetWorld());
    if (!gm) return;
    // The order matters: balls in play go back to the pool, the template changes, and DropIdle
    // then discards the old-skin balls. CreateStartBalls comes last so that it draws from the new
    // template.
    if (gm->BallsPool) gm->BallsPool->ReturnAll();
    gm->WearBallSkin(skin);
    if (gm->BallsPool) {
        gm->BallsPool->SetTemplate(skin->ItemTemplate);
        gm->BallsPool->DropIdle();
    }
    if (LevelManager* lm = LevelManager::instance(GetWorld())) lm->CreateStartBalls();
}

// ---- gem videos ----

void ShopScreen::RewardCoin() {
    PlayClick(GetWorld());
    AdControl::Instance(GetWorld()).ShowRwAd(
        "video",
        [this] {
            GameManager* gm = GameManager::instance(GetWorld());
            if (!gm) return;
            // Credited at once, unlike the kit video's gems, which wait for their count-up.
            gm->GemCollect(kRewardCoinGems);
            SetGems(gm->GemCounter);
            UpdateButtons(false);
        },
        nullptr, nullptr);
}

void ShopScreen::ShopRVBtnClick() {
    if (shopRVBtnLock) return;
    shopRVBtnLock = true;
    PlayClick(GetWorld());
    GameManager* clicked = GameManager::instance(GetWorld());
    if (clicked) clicked->SendRVClicked(kShopRVLocation);
    // The video may end after this screen is gone, so the callback checks this token before it
    // touches any member.
    std::weak_ptr<void> life = Life();
    KorvoRewardedAds::Show(GetWorld(), kShopRVLocation, [this, life](bool shouldReward) {
        if (life.expired()) return;
        GameManager* gm = GameManager::instance(GetWorld());
        if (shouldReward && gm) {
            gm->SendRVWatched(kShopRVLocation);
            gm->SaveData(gm->CurrentLevel);
            int from = gm->GemCounter;
            // Only the text counts up; GemCounter stays put until CreditVideoGems. From 240 gems
            // the label holds for 1.1 s, climbs to 340 in 0.5 s, and the 100 are credited at the
            // end. The value is shared because both tween lambdas outlive this callback.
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
        // Reached whether or not a reward was earned, so a video closed early does not leave the
        // button dead.
        shopRVBtnLock = false;
        if (gm) SetGems(gm->GemCounter);
    });
}

void ShopScreen::CreditVideoGems(int id) {
    auto it = std::find_if(pendingCountUps_.begin(), pendingCountUps_.end(), [id](const PendingCountUp& p) { return p.id == id; });
    // Same rule as in FinishUnlock: erasing the entry is what keeps one video from being credited
    // twice.
    if (it == pendingCountUps_.end()) return;
    pendingCountUps_.erase(it);
    pendingVideoGems_ -= kShopRVGems;
    GameManager* gm = GameManager::instance(GetWorld());
    if (!gm) return;
    gm->GemCollect(kShopRVGems);
    SetGems(gm->GemCounter);
    UpdateButtons(KorvoRewardedAds::IsReady(GetWorld()));
}

void ShopScreen::GemFlight() {
    if (!GemTemplate) return;
    // Made on the first flight and kept for later ones.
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
        // The gems rest where they were scattered for 0.5 s and arrive at 1.1 s, just as the label
        // starts to climb. The callback at 1.2 s therefore finds them all landed.
        seq.Insert(0.5f, engine::tween::Move(gem, target, 0.6f).SetEase(engine::Ease::OutCubic));
    }
    std::weak_ptr<void> life = Life();
    seq.InsertCallback(1.2f, [this, life, flight] {
        if (life.expired() || !gemPool_) return;
        // FinishPendingWork may have returned the gems already, so each one is checked before it
        // is handed back.
        for (engine::Node* g : *flight)
            if (gemPool_->IsTaken(g)) gemPool_->Return(g);
    });
    seq.SetTarget(this);
    gemFlightSequence_ = seq;
}

// ---- not-available variants, pages, closing ----

void ShopScreen::NotAbaliableUnlockBtnClick() {
    GameManager* gm = GameManager::instance(GetWorld());
    if (gm && gm->noGoldScreen) gm->noGoldScreen->GetNode()->SetActive(true);
}

void ShopScreen::RestoreRVLabel() {
    // An empty value means no label is borrowed, which makes extra calls harmless.
    if (!rvLabelToRestore_) return;
    if (NotAvaliableShopRVText) NotAvaliableShopRVText->SetText(*rvLabelToRestore_);
    rvLabelToRestore_.reset();
}

void ShopScreen::NotAbaliableRVBtnClick() {
    // Killing with true completes a running sequence, which restores the label. Otherwise a second
    // tap within the second would save the "not yet" text as the original and leave it there for
    // good.
    notAvaliableRVSequence.Kill(true);
    RestoreRVLabel();  // in case a reset killed the restore without running it
    if (!NotAvaliableShopRVText) return;
    rvLabelToRestore_ = NotAvaliableShopRVText->GetText();
    NotAvaliableShopRVText->SetText(Tr(GetWorld(), "shop.not_yet"));
    notAvaliableRVSequence = engine::tween::NewSequence(GetWorld());
    notAvaliableRVSequence.AppendInterval(1.0f);
    notAvaliableRVSequence.AppendCallback([this] { RestoreRVLabel(); });
    notAvaliableRVSequence.SetTarget(this);
}

void ShopScreen::ChangePage() { UpdateButtons(KorvoRewardedAds::IsReady(GetWorld())); }

void ShopScreen::Close() {
    if (HSS) HSS->SetPage(0, false);
    PlayClick(GetWorld());
    // Before the reset, so the rebuilt level already has the skin a running unlock lands on.
    FinishPendingWork();
    GameManager* gm = GameManager::instance(GetWorld());
    if (gm) {
        gm->Reset();
        if (gm->mainScreen) gm->mainScreen->GetNode()->SetActive(true);
    }
    // Deactivating leads to OnDisable, which calls FinishPendingWork again; the work finished
    // above has left its lists, so nothing is granted twice.
    GetNode()->SetActive(false);
}
