// A first launch played the way a person would: the bot plays twelve levels (boss level 11 among
// them) and goes on through the result screens' buttons, the gems buy a skin in the shop, and the
// skin is still on after the game is started again.
#include "app/autoplay.h"
#include "flow/flow_fixture.h"
#include "game/level/skin_manager.h"
#include "game/screens/screens.h"


TEST(WholeGame, TwelveLevelsThenASkinFromTheShopThatOutlivesARestart) {
    const std::string db = FlowTempDir("whole-game") + "/progress.db";
    std::string bought;
    {
        GameRun run(db, false);
        app::BotSettings bot;
        bot.frame = [](engine::World& w) { w.Frame(1.0f / 60); };
        GameManager& gm = run.gm();
        int completed = 0, boss = 0;
        for (int attempt = 0; gm.CurrentLevel <= 12 && attempt < 40; ++attempt) {
            ASSERT_TRUE(app::WaitForLevelReady(run.world, bot)) << "level " << gm.CurrentLevel << ", attempt " << attempt;
            const int level = gm.CurrentLevel;
            app::LevelRun r = app::PlayCurrentLevel(run.world, bot);
            ASSERT_NE(r.result, "stuck") << "level " << level;
            if (r.result == "completed") {
                ++completed;
                boss += r.boss;
                ASSERT_TRUE(app::TapWhenShown(run.world, bot, gm.completeLevelScreen->NextLevelBtn)) << "level " << level;
                run.Seconds(2.0);  // the gem flight, the count-up, the next level
                EXPECT_EQ(gm.CurrentLevel, level + 1);
            } else {
                ASSERT_TRUE(app::TapWhenShown(run.world, bot, gm.failLevelScreen->RestartBtnWithoutRV)) << "level " << level;
                run.Seconds(0.5);
                EXPECT_EQ(gm.CurrentLevel, level);  // a retry
            }
        }
        ASSERT_EQ(gm.CurrentLevel, 13);
        EXPECT_EQ(completed, 12);
        EXPECT_GE(boss, 1);  // level 11
        EXPECT_EQ(gm.GemCounter, 12 * 50);

        // The shop: one unlock for 500 of the 600 gems.
        ASSERT_TRUE(app::WaitForLevelReady(run.world, bot));
        const std::string before = GameStorage::Keys().GetString("current_ball", "");
        ASSERT_TRUE(app::TapWhenShown(run.world, bot, gm.mainScreen->ShopBtn));
        ShopScreen* shop = gm.shopScreen;
        ASSERT_TRUE(run.Active(shop));
        ASSERT_TRUE(app::TapWhenShown(run.world, bot, shop->UnlockBtn));
        run.Seconds(1.0);  // the frame's hops
        EXPECT_EQ(gm.GemCounter, 100);
        bought = GameStorage::Keys().GetString("current_ball", "");
        EXPECT_NE(bought, before);
        EXPECT_EQ(GameStorage::Keys().GetInt(bought, 0), 1);
        ASSERT_NE(gm.CurrentBallSkin, nullptr);
        EXPECT_EQ(gm.CurrentBallSkin->Name, bought);
    }
    // The game started again over the same file.
    GameRun again(db, false);
    again.Seconds(0.5);
    ASSERT_NE(again.gm().CurrentBallSkin, nullptr);
    EXPECT_EQ(again.gm().CurrentBallSkin->Name, bought);
    EXPECT_EQ(again.gm().GemCounter, 100);
    EXPECT_EQ(again.gm().CurrentLevel, 13);
}
