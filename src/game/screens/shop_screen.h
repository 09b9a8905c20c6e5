// The skin shop's behaviour: two pages of skin tiles, the selection frame, random unlocks for gems
// and the two gem videos. Its node tree is built by BuildShopScreen (shop_layout.h).
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/world.h"
#include "engine/pool/pool.h"
#include "engine/tween/tween.h"

namespace engine {
class Button;
class Image;
class PagedScrollView;
class Text;
}
class SkinManager;

enum class ItemType { Ball = 0 };

// One tile of the shop. Its name is the skin's name and the stored key of its unlock state.
class ShopItem : public engine::Component {
public:
    ItemType itemType = ItemType::Ball;
    std::string ItemName;
    engine::Node* LockImg = nullptr;
    bool IsLock = false;

    void Lock();
    void Unlock();
    // Selection is the screen's business.
    void OnSelect() {}
};

class ShopScreen : public engine::Component {
public:
    engine::Node* Selector = nullptr;
    std::vector<ShopItem*> Page1;
    std::vector<ShopItem*> Page2;
    engine::PagedScrollView* HSS = nullptr;
    engine::Node* UnlockBtn = nullptr;
    engine::Node* NotAvaliableUnlockBtn = nullptr;
    engine::Text* NotAvaliableUnlockBtnText = nullptr;
    engine::Text* GemsCounter = nullptr;
    engine::Node* ShopRVButton = nullptr;
    engine::Node* NotAvaliableShopRVButton = nullptr;
    engine::Text* NotAvaliableShopRVText = nullptr;
    engine::Node* ButtonsPanel = nullptr;
    engine::ObjectPool::Template GemTemplate;
    engine::Image* GemImage = nullptr;
    ShopItem* currentBall = nullptr;
    std::vector<int> lockedPage1;
    std::vector<int> lockedPage2;
    bool started = false;
    bool page1Lock = false;
    bool page2Lock = false;
    int price = 500;
    bool shopRVBtnLock = false;
    engine::Sequence rvRecheckSequence;
    engine::Sequence notAvaliableSequence;
    engine::Sequence notAvaliableRVSequence;
    engine::Tween ShopRVButtonTweener;
    engine::Tween NotAvaliableShopRVButtonTweener;
    engine::Button* RewardBtn = nullptr;
    bool shopCoinsRVButtonActive = false;

    static constexpr int kRewardCoinGems = 200;  // host video
    static constexpr int kShopRVGems = 100;      // kit video
    static constexpr int kFlightGems = 75;
    static constexpr float kHopInterval = 0.1f;
    static constexpr float kLandInterval = 0.075f;
    static constexpr int kHops = 6;

    // First-run data: every tile locked (0) but the first (1), which becomes "current_ball".
    void InitData();
    // Reads the stored unlock states and selection into the tiles, the counter and the buttons.
    void OpenShop();
    // Gem counter text (short form) and the unlock / video buttons for the current gems.
    void UpdateButtons(bool isRvReady);
    void SetGems(int value);
    // Puts the frame on a tile, drawn above the tiles of its page.
    void ChangeSelector(ShopItem* item);

    // Bound to the controls.
    void UnlockRandom();
    void OnSelect(ShopItem* shopItem);
    void RewardCoin();
    void ShopRVBtnClick();
    void NotAbaliableUnlockBtnClick();
    void NotAbaliableRVBtnClick();
    void ChangePage();
    void Close();

    // Test hooks: an unlock animation or a gem count-up still running.
    bool UnlockRunning() const { return !pendingUnlocks_.empty(); }
    int PendingVideoGems() const { return pendingVideoGems_; }
    engine::ObjectPool* GemFlightPool() const { return gemPool_.get(); }

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct PendingUnlock {
        int id = 0;
        int page = 0;
        ShopItem* tile = nullptr;
        engine::Sequence sequence;
    };
    struct PendingCountUp {
        int id = 0;
        engine::Sequence sequence;
    };

    std::vector<ShopItem*>& PageTiles(int page) { return page == 1 ? Page2 : Page1; }
    std::vector<int>& LockedList(int page) { return page == 1 ? lockedPage2 : lockedPage1; }
    bool& PageLock(int page) { return page == 1 ? page2Lock : page1Lock; }
    int CurrentPage() const;
    // The kit's readiness changed while the shop is open.
    void RVCheck(bool isRvReady);
    void FinishUnlock(int id);
    void CreditVideoGems(int id);
    void GemFlight();
    void RestoreRVLabel();
    // Work the game manager's reset would otherwise cut short: a paid unlock, won gems, labels.
    void FinishPendingWork();

    std::vector<PendingUnlock> pendingUnlocks_;
    std::vector<PendingCountUp> pendingCountUps_;
    int pendingVideoGems_ = 0;
    int nextId_ = 1;
    int rvCheckHandler_ = 0;
    std::optional<std::string> rvLabelToRestore_;
    std::unique_ptr<engine::ObjectPool> gemPool_;
    engine::Sequence gemFlightSequence_;
};
