// The skin shop on the real stages: first launch, the random unlock and its hopping frame, skin
// selection, the kit video's gems, closing in the middle of things, and the skin kept over a restart.
#include "flow/flow_fixture.h"

#include <algorithm>
#include <set>

#include "engine/input/finger.h"
#include "engine/render/render_components.h"
#include "engine/ui/ui.h"
#include "game/balls/rotate_controller.h"
#include "game/base/ab_test_variables.h"
#include "game/level/skin_manager.h"
#include "game/screens/screens.h"

namespace {

// A game booted over its own data file, with the shop opened the way the main screen opens it.
struct Shop {
    // Each test passes a different name and so gets a folder of its own, which means no test
    // inherits unlocked tiles or gems from another.
    explicit Shop(const std::string& name) : db(FlowTempDir("shop-" + name) + "/progress.db"), run(db, false) {}

    // Looked up again on each call instead of being cached, so that it follows the game manager
    // when a test loads the stage anew.
    ShopScreen& screen() { return *run.gm().shopScreen; }
    void Open() {
        // Gems and stored states that a test needs are set before this call, because the shop
        // works out its locked lists and its buttons from them as it opens.
        run.gm().mainScreen->ShopOnClick();
        run.Seconds(0.1);  // its first frame reads the stored states
    }
    // Stored unlock state of page 0's tiles by index (the rest of the first launch kept).
    void StoreUnlocked(const std::vector<int>& page0) {
        auto& keys = GameStorage::Keys();
        const auto& names = SkinManager::instance(run.world)->ShopPages[0];
        // Every tile of the page is written, not just the listed ones: {0, 2} stores 1, 0, 1, 0,
        // 0, 0. A list without 0 would therefore lock the first tile too.
        for (size_t i = 0; i < names.size(); ++i)
            keys.SetInt(names[i], std::find(page0.begin(), page0.end(), static_cast<int>(i)) != page0.end() ? 1 : 0);
        keys.Save();
    }
    // What another connection finds on disk.
    int64_t DiskInt(const std::string& key) {
        // A second connection sees only what the game has really saved, so a value that is still
        // just in the game's memory cannot satisfy a check.
        engine::Storage reader;
        reader.Open(db);
        // The default of -1 keeps a missing key apart from a stored 0, which means locked.
        return reader.Keys().GetInt(key, -1);
    }
    std::string DiskString(const std::string& key) {
        engine::Storage reader;
        reader.Open(db);
        return reader.Keys().GetString(key, "");
    }
    // The tile the frame sits on (same place on screen), or null.
    ShopItem* Framed() {
        // The frame is matched by place and not through currentBall, so the tests can follow it
        // while it hops and the selection has not changed yet.
        engine::Vec3 s = screen().Selector->Position();
        for (auto* page : {&screen().Page1, &screen().Page2})
            for (ShopItem* t : *page) {
                engine::Vec3 p = t->GetNode()->Position();
                // The shared parent is required on top of the half-unit tolerance: the frame is
                // moved into the page of its tile, and a tile of the other page at similar
                // coordinates must not match.
                if (t->GetNode()->Parent() == screen().Selector->Parent() && std::abs(p.x - s.x) < 0.5f &&
                    std::abs(p.y - s.y) < 0.5f)
                    return t;
            }
        return nullptr;
    }
    engine::Button* ButtonNamed(const std::string& name) {
        // Tiles are found this way as well, since a tile's node carries its ItemName. Callers use
        // the result unchecked, so renaming a node in the shop means changing the tests that click
        // it.
        engine::Node* n = screen().GetNode()->FindDescendant(name);
        return n ? n->GetComponent<engine::Button>() : nullptr;
    }
    // Looks at the whole chain of parents: a button that is switched on inside a switched-off
    // panel counts as not visible, and so does a null node.
    bool Visible(engine::Node* n) { return n && n->ActiveInTree(); }
    // Every ball of the level wears one of the skin's own colours.
    bool BallsWear(const SkinBallItem& skin) {
        const auto& taken = run.gm().BallsPool->Taken();
        // With no balls in play the loop would accept any skin, so an empty pool counts as a
        // failure.
        if (taken.empty()) return false;
        for (engine::Node* ball : taken) {
            auto* r = ball->GetComponentInChildren<engine::MeshRenderer>();
            if (!r || std::find(skin.materials.begin(), skin.materials.end(), r->SharedMaterial()) == skin.materials.end())
                return false;
        }
        return true;
    }

    // Must stay declared before run: members are built in order of declaration, and run's
    // constructor reads this path.
    std::string db;
    GameRun run;
};

// Gives -1 for a null tile or one of another page. As -1 is in no locked list, the hop checks
// below fail if the frame sits between tiles.
int IndexOf(const std::vector<ShopItem*>& tiles, const ShopItem* t) {
    auto it = std::find(tiles.begin(), tiles.end(), t);
    return it == tiles.end() ? -1 : static_cast<int>(it - tiles.begin());
}

} // namespace

TEST(Shop, FirstLaunchShowsOnlyTheFirstSkinUnlockedAndSelected) {
    Shop s("first");
    s.Open();
    ShopScreen& shop = s.screen();
    ASSERT_EQ(shop.Page1.size(), 6u);
    ASSERT_EQ(shop.Page2.size(), 6u);
    for (int page = 0; page < 2; ++page)
        for (size_t i = 0; i < 6; ++i) {
            ShopItem* t = (page == 0 ? shop.Page1 : shop.Page2)[i];
            bool first = page == 0 && i == 0;
            EXPECT_EQ(t->IsLock, !first) << t->ItemName;
            EXPECT_EQ(t->LockImg->ActiveSelf(), !first) << t->ItemName;
            // Locked tiles must be on disk as 0, not merely absent: an unwritten key would read as
            // -1 here.
            EXPECT_EQ(s.DiskInt(t->ItemName), first ? 1 : 0) << t->ItemName;
        }
    // The lists hold indices within their own page, which is why the second one starts at 0 again.
    EXPECT_EQ(shop.lockedPage1, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(shop.lockedPage2, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(s.Framed(), shop.Page1[0]);
    EXPECT_EQ(shop.currentBall, shop.Page1[0]);
    EXPECT_EQ(shop.GemsCounter->GetText(), "0");
    // With 0 gems the 500 for an unlock are not there, so the not-available variant stands in the
    // button's place.
    EXPECT_TRUE(s.Visible(shop.NotAvaliableUnlockBtn));
    EXPECT_FALSE(s.Visible(shop.UnlockBtn));
    // The shipped flags switch the kit's videos off; the host's video stays.
    EXPECT_FALSE(s.Visible(shop.ShopRVButton));
    EXPECT_FALSE(s.Visible(shop.NotAvaliableShopRVButton));
    EXPECT_TRUE(s.Visible(shop.RewardBtn->GetNode()));
    // Each tile shows a ball picture of its own: opaque in the middle, clear in the corners.
    std::set<std::vector<uint8_t>> pictures;
    for (auto* page : {&shop.Page1, &shop.Page2})
        for (ShopItem* t : *page) {
            auto* img = t->GetNode()->FindChild("Ball")->GetComponent<engine::Image>();
            ASSERT_NE(img->Pixels(), nullptr) << t->ItemName;
            const engine::UiPixels& p = *img->Pixels();
            // Byte offset of a pixel in the middle column, 45% down the rows, at four bytes a
            // pixel. For a 100 by 100 picture that is (45 * 100 + 50) * 4 = 18200, with its alpha
            // at 18203.
            size_t centre = static_cast<size_t>(((p.height * 45 / 100) * p.width + p.width / 2) * 4);
            EXPECT_EQ(p.rgba[centre + 3], 255) << t->ItemName;
            // Byte 3 is the alpha of the very first pixel, which lies in a corner.
            EXPECT_EQ(p.rgba[3], 0) << t->ItemName;
            pictures.insert(p.rgba);
        }
    // The set drops equal pictures, so 12 entries for 6 + 6 tiles mean that no two tiles look the
    // same.
    EXPECT_EQ(pictures.size(), 12u);
}

// One run of the unlock: what the player has beforehand, whether the frame has other locked tiles
// to hop over, and the gems that remain after paying 500.
struct UnlockCase {
    const char* name;
    int gems;
    std::vector<int> unlocked;  // page 0 tiles unlocked before
    bool hops;
    int left;
};
// GoogleTest finds this overload by the argument's type and prints the case's name in its
// messages; without it the struct would appear as raw bytes.
void PrintTo(const UnlockCase& c, std::ostream* os) { *os << c.name; }

class ShopUnlock : public ::testing::TestWithParam<UnlockCase> {};

TEST_P(ShopUnlock, SpendsAtOnceHopsOverTheOtherLockedTilesAndLandsOnTheUnlockedOne) {
    const UnlockCase& c = GetParam();
    Shop s(c.name);
    s.StoreUnlocked(c.unlocked);
    s.run.gm().GemCounter = c.gems;
    s.Open();
    ShopScreen& shop = s.screen();
    // A copy, because the click removes the won tile from the shop's own list and the difference
    // between the two is how the test learns which tile was drawn.
    std::vector<int> before = shop.lockedPage1;
    ASSERT_TRUE(s.Visible(shop.UnlockBtn));
    s.ButtonNamed("UnlockBtn")->Click();

    // Paid and stored before the animation.
    EXPECT_EQ(s.run.gm().GemCounter, c.left);
    EXPECT_EQ(s.DiskInt("gem_counter"), c.left);
    EXPECT_EQ(shop.GemsCounter->GetText(), std::to_string(c.left));
    // Also guards the lookup below: with one entry fewer, some index of the old list must be
    // missing, so won cannot stay at -1 and be used as an index.
    ASSERT_EQ(shop.lockedPage1.size() + 1, before.size());
    int won = -1;
    // In LastLockedTile the list goes from {5} to empty, which gives won = 5. In FiveLockedTiles
    // it is whichever of 1 to 5 has gone.
    for (int i : before)
        if (std::find(shop.lockedPage1.begin(), shop.lockedPage1.end(), i) == shop.lockedPage1.end()) won = i;
    ShopItem* tile = shop.Page1[static_cast<size_t>(won)];
    // The draw is settled and paid for, but the tile itself, on screen and on disk, stays locked
    // until the animation ends.
    EXPECT_TRUE(tile->IsLock);
    EXPECT_EQ(s.DiskInt(tile->ItemName), 0);

    if (c.hops) {
        // Mid-way through each 0.1 s hop: always one of the other locked tiles, never the same twice running.
        std::vector<int> seen;
        for (int hop = 0; hop < 6; ++hop) {
            // Nine frames at 60 Hz are 0.15 s, and six more each time give 0.25 s up to 0.65 s.
            // Sampling in the middle of a hop keeps the check clear of the moment when the frame
            // jumps.
            s.run.world.RunFrames(hop == 0 ? 9 : 6);
            seen.push_back(IndexOf(shop.Page1, s.Framed()));
            // The won tile has already left this list, so the check also proves that the frame
            // does not give the result away early.
            EXPECT_NE(std::find(shop.lockedPage1.begin(), shop.lockedPage1.end(), seen.back()), shop.lockedPage1.end())
                << "hop " << hop << " on tile " << seen.back();
            if (hop > 0) {
                EXPECT_NE(seen[static_cast<size_t>(hop)], seen[static_cast<size_t>(hop - 1)]) << "hop " << hop;
            }
        }
        EXPECT_TRUE(tile->IsLock);  // 0.65 s
        // 39 frames have run in the loop; these three make 42, which is 0.7 s.
        s.run.world.RunFrames(3);  // 0.7 s: past the 0.675 s end
    } else {
        // Two lots of three frames straddle the 0.075 s end: still locked at 0.05 s, open at 0.1
        // s.
        s.run.world.RunFrames(3);  // 0.05 s
        EXPECT_TRUE(tile->IsLock);
        EXPECT_EQ(IndexOf(shop.Page1, s.Framed()), 0);  // no hops: the frame waits where it was
        s.run.world.RunFrames(3);  // 0.1 s: past the 0.075 s end
    }
    EXPECT_FALSE(tile->IsLock);
    EXPECT_FALSE(tile->LockImg->ActiveSelf());
    EXPECT_EQ(s.Framed(), tile);
    EXPECT_EQ(shop.currentBall, tile);
    EXPECT_FALSE(shop.page1Lock);
    ASSERT_NE(s.run.gm().CurrentBallSkin, nullptr);
    EXPECT_EQ(s.run.gm().CurrentBallSkin->Name, tile->ItemName);
    EXPECT_TRUE(s.BallsWear(*s.run.gm().CurrentBallSkin));
    EXPECT_EQ(s.DiskInt(tile->ItemName), 1);
    EXPECT_EQ(s.DiskString("current_ball"), tile->ItemName);
    EXPECT_EQ(s.DiskInt("gem_counter"), c.left);
    EXPECT_EQ(shop.UnlockRunning(), false);
    // The unlock button for what is left.
    EXPECT_EQ(s.Visible(shop.UnlockBtn), c.left >= 500);
    EXPECT_EQ(s.Visible(shop.NotAvaliableUnlockBtn), c.left < 500);
}

// The case name becomes both the test's suffix and its temp folder, so it has to be unique and
// made of characters GoogleTest allows in test names. With one locked tile there is nothing to hop
// over; with five, four others remain.
INSTANTIATE_TEST_SUITE_P(Cases, ShopUnlock,
                         ::testing::Values(UnlockCase{"LastLockedTile", 500, {0, 1, 2, 3, 4}, false, 0},
                                           UnlockCase{"FiveLockedTiles", 1200, {0}, true, 700}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Shop, UnlockPressedTwiceQuicklySpendsOnceAndAnEmptyPageChangesNothing) {
    Shop s("twice");
    s.run.gm().GemCounter = 1200;
    s.Open();
    ShopScreen& shop = s.screen();
    // Two calls with no frame between them. The 1200 gems would pay for both and leave 200, so the
    // 700 below shows that the page's lock stopped the second call, not a lack of gems.
    shop.UnlockRandom();
    shop.UnlockRandom();
    EXPECT_EQ(s.run.gm().GemCounter, 700);
    // Longer than the 0.675 s of a hopping unlock, so the result has landed and the lock is open
    // again.
    s.run.Seconds(1.0);
    EXPECT_EQ(shop.lockedPage1.size(), 4u);
    EXPECT_EQ(s.run.gm().GemCounter, 700);

    // A page with nothing left to unlock: nothing spent, and the lock is released.
    s.StoreUnlocked({0, 1, 2, 3, 4, 5});
    // Called directly on the open shop to make it read the states just stored and rebuild its
    // lists.
    s.run.gm().shopScreen->OpenShop();
    ASSERT_TRUE(shop.lockedPage1.empty());
    shop.UnlockRandom();
    // 700 gems would have been enough for another unlock, so it is the empty list that prevents
    // the spending.
    EXPECT_EQ(s.run.gm().GemCounter, 700);
    EXPECT_FALSE(shop.page1Lock);
    EXPECT_FALSE(shop.UnlockRunning());
}

TEST(Shop, PagingAwayDuringAnUnlockDoesNotLeaveThatPagesButtonDead) {
    Shop s("paging");
    s.run.gm().GemCounter = 1000;
    s.Open();
    ShopScreen& shop = s.screen();
    shop.UnlockRandom();
    // The unlock of the first page now finishes while the second one is showing. It has to release
    // the lock of the page it began on, not of the page in view.
    shop.HSS->SetPage(1, false);
    s.run.Seconds(1.0);
    EXPECT_EQ(shop.lockedPage1.size(), 4u);
    shop.HSS->SetPage(0, false);
    // Goes through only if that lock was released: 1000 - 500 - 500 = 0.
    shop.UnlockRandom();
    EXPECT_EQ(s.run.gm().GemCounter, 0);
    s.run.Seconds(1.0);
    EXPECT_EQ(shop.lockedPage1.size(), 3u);
    // Page 1 unlocks its own tiles.
    s.run.gm().GemCounter = 500;
    shop.HSS->SetPage(1, false);
    shop.UnlockRandom();
    s.run.Seconds(1.0);
    EXPECT_EQ(shop.lockedPage2.size(), 5u);
    // The parent's name shows that the selection moved over to the second page along with the
    // unlock.
    EXPECT_EQ(shop.currentBall->GetNode()->Parent()->Name(), "Page2");
}

TEST(Shop, SelectingALockedTileDoesNothingAndAnUnlockedOneIsStoredAtOnce) {
    Shop s("select");
    s.StoreUnlocked({0, 2});
    s.Open();
    ShopScreen& shop = s.screen();
    SkinBallItem* before = s.run.gm().CurrentBallSkin;
    // The click does reach the locked tile's button; it is the tile's state that must turn it
    // away, leaving skin, stored name and frame as they were.
    s.ButtonNamed(shop.Page1[1]->ItemName)->Click();  // locked
    EXPECT_EQ(s.run.gm().CurrentBallSkin, before);
    EXPECT_EQ(s.DiskString("current_ball"), shop.Page1[0]->ItemName);
    EXPECT_EQ(s.Framed(), shop.Page1[0]);

    ShopItem* pick = shop.Page1[2];
    s.ButtonNamed(pick->ItemName)->Click();
    // Checked with no frame run since the click, so the choice has to be stored within the click
    // itself.
    EXPECT_EQ(s.DiskString("current_ball"), pick->ItemName);
    EXPECT_EQ(s.Framed(), pick);
    EXPECT_EQ(s.run.gm().CurrentBallSkin->Name, pick->ItemName);
    s.run.Seconds(0.1);
    EXPECT_TRUE(s.BallsWear(*s.run.gm().CurrentBallSkin));
    // Changing the skin must leave exactly the level's starting number of balls taken from the
    // pool, with none lost or doubled.
    EXPECT_EQ(static_cast<int>(s.run.gm().BallsPool->TakenCount()), s.run.level()->StartBallsAmount);
}

TEST(Shop, KitVideoRewardCountsUpAfterTheGemFlightAndIsSavedLater) {
    Shop s("video");
    s.run.gm().GemCounter = 40;
    s.Open();
    ShopScreen& shop = s.screen();
    // Called directly because the shipped flags hide this button. The test kit answers within the
    // call, so the events and the released lock can be checked straight away.
    shop.ShopRVBtnClick();
    EXPECT_EQ(s.run.kit->shows, std::vector<std::string>{"ShopCoinsReward"});
    EXPECT_EQ(s.run.Count("rvClicked"), 1);
    EXPECT_EQ(s.run.Count("rvWatched"), 1);
    EXPECT_FALSE(shop.shopRVBtnLock);
    // Saved before the reward is added: the 100 wait for the next save of the game.
    EXPECT_EQ(s.DiskInt("gem_counter"), 40);
    EXPECT_EQ(s.run.gm().GemCounter, 40);
    EXPECT_EQ(shop.GemsCounter->GetText(), "40");
    ASSERT_NE(shop.GemFlightPool(), nullptr);
    EXPECT_EQ(shop.GemFlightPool()->TakenCount(), 75u);
    for (engine::Node* g : shop.GemFlightPool()->Taken()) {
        engine::Vec2 p = g->GetComponent<engine::RectTransform>()->AnchoredPosition();
        // The larger of the two distances is limited, so the gems start inside a square reaching
        // 200 units to each side of their anchor.
        EXPECT_LE(std::max(std::abs(p.x), std::abs(p.y)), 200.0f);
    }

    s.run.Seconds(1.0);
    EXPECT_EQ(shop.GemsCounter->GetText(), "40");
    s.run.Seconds(0.3);  // 1.3 s: counting, and the flight is home
    // The label is caught on its way from 40 to 140; both ends are excluded to show that it counts
    // instead of jumping.
    int shown = std::stoi(shop.GemsCounter->GetText());
    EXPECT_GT(shown, 40);
    EXPECT_LT(shown, 140);
    EXPECT_EQ(shop.GemFlightPool()->TakenCount(), 0u);
    // Only the label counts up. The total behind it stays at 40 and takes the whole 100 at the
    // end.
    EXPECT_EQ(s.run.gm().GemCounter, 40);
    s.run.Seconds(0.4);  // 1.7 s
    EXPECT_EQ(shop.GemsCounter->GetText(), "140");
    EXPECT_EQ(s.run.gm().GemCounter, 140);
    EXPECT_EQ(s.DiskInt("gem_counter"), 40);

    // No reward: nothing but the lock released. No answer yet: the button stays locked.
    s.run.kit->reward = false;
    shop.ShopRVBtnClick();
    EXPECT_EQ(shop.PendingVideoGems(), 0);
    EXPECT_FALSE(shop.shopRVBtnLock);
    s.run.kit->answerShows = false;
    shop.ShopRVBtnClick();
    shop.ShopRVBtnClick();
    // One rewarded, one unrewarded and one unanswered video make three; the fourth press met the
    // lock and asked for nothing.
    EXPECT_EQ(s.run.kit->shows.size(), 3u);
    EXPECT_TRUE(shop.shopRVBtnLock);
}

TEST(Shop, ClosingMidUnlockAndMidCountUpKeepsWhatWasPaidAndWon) {
    Shop s("close");
    s.run.gm().GemCounter = 500;
    s.Open();
    ShopScreen& shop = s.screen();
    // Three things are under way at the close: an unlock that has cost all 500 gems, a reward of
    // 100 still to be added, and a notice covering the button's label. Closing has to settle each
    // of them at once.
    shop.UnlockRandom();
    shop.ShopRVBtnClick();
    shop.NotAbaliableRVBtnClick();
    // Copied before the close, because the won tile is identified by its absence from this list.
    std::vector<int> left = shop.lockedPage1;
    shop.HSS->SetPage(1, false);
    s.run.Seconds(0.2);
    s.ButtonNamed("CloseBtn")->Click();

    EXPECT_FALSE(s.run.Active(&shop));
    EXPECT_TRUE(s.run.Active(s.run.gm().mainScreen));
    EXPECT_EQ(shop.HSS->CurrentPage(), 0);
    // 500 - 500 + 100: the reward is paid in full although its count-up had not begun after 0.2 s.
    EXPECT_EQ(s.run.gm().GemCounter, 100);
    EXPECT_EQ(shop.GemFlightPool()->TakenCount(), 0u);
    EXPECT_EQ(shop.NotAvaliableShopRVText->GetText(), "+100");
    // The unlocked tile is the one missing from the locked list, stored and worn.
    ShopItem* won = nullptr;
    // Starts at 1 because the first tile is unlocked from the first launch, so its absence from
    // the list says nothing.
    for (size_t i = 1; i < 6; ++i)
        if (std::find(left.begin(), left.end(), static_cast<int>(i)) == left.end()) won = shop.Page1[i];
    ASSERT_NE(won, nullptr);
    EXPECT_FALSE(won->IsLock);
    EXPECT_EQ(s.DiskInt(won->ItemName), 1);
    EXPECT_EQ(s.DiskString("current_ball"), won->ItemName);
    EXPECT_EQ(s.run.gm().CurrentBallSkin->Name, won->ItemName);
    s.run.Seconds(0.1);
    EXPECT_TRUE(s.BallsWear(*s.run.gm().CurrentBallSkin));
    EXPECT_TRUE(s.run.level()->Controller->Enabled());
    // Nothing left running that could land later.
    s.run.Seconds(2.0);
    EXPECT_EQ(s.run.gm().GemCounter, 100);
}

TEST(Shop, NotAvailableButtonsOpenTheNoGemsScreenAndShowTheNoticeForASecond) {
    Shop s("notavailable");
    s.Open();
    ShopScreen& shop = s.screen();
    s.ButtonNamed("NotAvaliableUnlockBtn")->Click();
    EXPECT_TRUE(s.run.Active(s.run.gm().noGoldScreen));

    shop.NotAbaliableRVBtnClick();
    EXPECT_EQ(shop.NotAvaliableShopRVText->GetText(), "暂未解锁");
    s.run.Seconds(0.5);
    // The second press comes at 0.5 s and starts the second anew: the notice is still there at 1.4
    // s, when the first press alone would have ended it, and is gone at 1.6 s.
    shop.NotAbaliableRVBtnClick();  // again within the second: the real label is what comes back
    s.run.Seconds(0.9);
    EXPECT_EQ(shop.NotAvaliableShopRVText->GetText(), "暂未解锁");
    s.run.Seconds(0.2);
    EXPECT_EQ(shop.NotAvaliableShopRVText->GetText(), "+100");
}

TEST(Shop, OpenShopFollowsTheKitsReadinessAndLetsGoOfItOnClose) {
    Shop s("ready");
    // Taken before opening, so the test measures only the handler that the shop adds and removes,
    // whatever else is listening.
    size_t handlers = s.run.kit->ReadyHandlerCount();
    s.Open();
    ShopScreen& shop = s.screen();
    EXPECT_EQ(s.run.kit->ReadyHandlerCount(), handlers + 1);
    EXPECT_FALSE(shop.shopCoinsRVButtonActive);
    s.run.kit->SetReady(true);
    // No frame has run since the kit became ready: the shop learns of it through its handler, not
    // by asking every frame.
    EXPECT_TRUE(shop.shopCoinsRVButtonActive);
    EXPECT_FALSE(s.Visible(shop.ShopRVButton));  // shipped flags: no kit videos shown
    EXPECT_FALSE(s.run.level()->Controller->Enabled());
    shop.Close();
    EXPECT_EQ(s.run.kit->ReadyHandlerCount(), handlers);
    EXPECT_TRUE(s.run.level()->Controller->Enabled());
    // Opened again: the pulses restart from scale 1 and the stored states are read afresh.
    s.Open();
    // Only 0.1 s after opening, the pulse must be on its way up from 1 and not yet at its top of
    // 1.1.
    EXPECT_GT(shop.ShopRVButton->LocalScale().x, 1.0f);
    EXPECT_LT(shop.ShopRVButton->LocalScale().x, 1.1f);
}

TEST(Shop, ADragWhileTheShopIsOpenNeitherTurnsTheMazeNorStartsPlay) {
    Shop s("drag");
    s.Open();
    RotateController* c = s.run.level()->Controller;
    ASSERT_NE(c, nullptr);
    // Taken before the press, so that any turn during or after the drag shows up against it.
    engine::Quat start = c->Target->Rotation();
    auto* finger = s.run.world.GetSystem<engine::Finger>();
    // Low on the panel, away from every button and the tiles: only the panel itself is there.
    finger->PointerDown({100, 200});
    s.run.world.Frame(1.0f / 60);
    for (int i = 1; i <= 30; ++i) {
        // Runs from -2.3 to 0.6 radians in steps of 0.1, a wide arc around the middle of the
        // screen that would clearly turn the maze if the drag reached it.
        float a = -2.4f + static_cast<float>(i) * 0.1f;
        finger->PointerMove({540 + 700 * std::cos(a), 960 + 900 * std::sin(a)});
        s.run.world.Frame(1.0f / 60);
        // The finger must not count as down in any frame, as the panel takes the press before the
        // maze's input can use it.
        EXPECT_FALSE(finger->Down());
    }
    finger->PointerUp({540, 1260});
    s.run.Seconds(0.5);
    EXPECT_FALSE(s.run.gm().GameStarted);
    EXPECT_TRUE(s.run.Active(s.run.gm().shopScreen));
    engine::Quat now = c->Target->Rotation();
    // For unit quaternions a dot product of 1 or -1 means the same rotation, since q and -q turn
    // alike; hence the absolute value.
    EXPECT_NEAR(std::abs(glm::dot(start, now)), 1.0f, 1e-5f);
    // A w of 1 or -1 is the identity rotation: no turn is stored up that would be played out once
    // the shop closes.
    EXPECT_NEAR(std::abs(c->remainingDelta.w), 1.0f, 1e-5f);
}

TEST(Shop, AChosenSkinIsKeptOverARestartOfTheGame) {
    std::string db = FlowTempDir("shop-restart") + "/progress.db";
    std::string chosen;
    {
        // The block ends the first game, and with it its hold on the data file, before the second
        // one boots from the same path.
        GameRun run(db, false);
        run.gm().GemCounter = 500;
        run.gm().mainScreen->ShopOnClick();
        run.Seconds(0.1);
        ShopScreen& shop = *run.gm().shopScreen;
        // A skin of the second page is chosen so that the default, the first tile of the first
        // page, cannot pass for a remembered choice.
        shop.HSS->SetPage(1, false);
        shop.UnlockRandom();
        run.Seconds(1.0);
        ASSERT_NE(shop.currentBall, nullptr);
        chosen = shop.currentBall->ItemName;
        EXPECT_EQ(shop.currentBall->GetNode()->Parent()->Name(), "Page2");
        shop.Close();
        run.Seconds(0.2);
    }
    GameRun run(db, false);
    ASSERT_NE(run.gm().CurrentBallSkin, nullptr);
    EXPECT_EQ(run.gm().CurrentBallSkin->Name, chosen);
    // The 500 gems went on the unlock, and that spending has to survive the restart just as the
    // skin does.
    EXPECT_EQ(run.gm().GemCounter, 0);
    run.gm().mainScreen->ShopOnClick();
    run.Seconds(0.1);
    ShopScreen& shop = *run.gm().shopScreen;
    ASSERT_NE(shop.currentBall, nullptr);
    EXPECT_EQ(shop.currentBall->ItemName, chosen);
    EXPECT_FALSE(shop.currentBall->IsLock);
    EXPECT_EQ(shop.lockedPage2.size(), 5u);
}

TEST(Shop, WithTheKitsVideosOnTheButtonsFollowTheGemsAndTheReadiness) {
    Shop s("kitvideos");
    app::StageOptions options;
    options.flags.hasNoRV = false;
    // The flags take effect when the stage is built, so it is registered again and reloaded. The
    // shop is fetched only afterwards, because the reload builds new screens.
    app::RegisterStages(s.run.world, options);
    s.run.world.LoadStageNow("Main");
    s.run.world.RunFrames(3);
    ASSERT_FALSE(ABTestVariables::instance(s.run.world)->HasNoRV());
    s.Open();
    ShopScreen& shop = s.screen();
    struct Case {
        int gems;
        bool ready;
        bool unlock, notUnlock, rv, notRv;
    };
    // 499 and 500 sit on either side of the unlock price. The last case has plenty of gems but no
    // video, showing that the two pairs of buttons do not depend on each other.
    for (const Case& c : {Case{499, false, false, true, false, true}, Case{500, true, true, false, true, false},
                          Case{2000, false, true, false, false, true}}) {
        s.run.gm().GemCounter = c.gems;
        s.run.kit->SetReady(c.ready);  // the shop listens while open
        SCOPED_TRACE(testing::Message() << c.gems << " gems, ready " << c.ready);
        EXPECT_EQ(s.Visible(shop.UnlockBtn), c.unlock);
        EXPECT_EQ(s.Visible(shop.NotAvaliableUnlockBtn), c.notUnlock);
        EXPECT_EQ(s.Visible(shop.ShopRVButton), c.rv);
        EXPECT_EQ(s.Visible(shop.NotAvaliableShopRVButton), c.notRv);
        EXPECT_EQ(shop.shopCoinsRVButtonActive, c.ready);
    }
    // Both offers pulse between 1 and 1.1.
    s.run.Seconds(0.5);
    EXPECT_GT(shop.ShopRVButton->LocalScale().x, 1.02f);
    EXPECT_LE(shop.ShopRVButton->LocalScale().x, 1.1f);
    EXPECT_GT(shop.NotAvaliableShopRVButton->LocalScale().x, 1.02f);
    // The host's video pays 200 at once and leaves the kit's button on its not-available variant.
    s.run.gm().GemCounter = 0;
    // This game runs without the simulated Android host, so the reward arrives within the click
    // and no video has to be closed first.
    s.ButtonNamed("RewardBtn")->Click();
    EXPECT_EQ(s.run.gm().GemCounter, 200);
    EXPECT_EQ(shop.GemsCounter->GetText(), "200");
    EXPECT_TRUE(s.Visible(shop.NotAvaliableShopRVButton));
}
