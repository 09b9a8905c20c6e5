// The shop's host video on the simulated Android host: the request goes out, nothing is paid while
// the video plays, 200 gems when it is closed after the countdown, nothing for one cut short.
#include <gtest/gtest.h>

#include "engine/ui/ui.h"
#include "flow/flow_fixture.h"
#include "game/screens/screens.h"

TEST(ShopHostVideo, PaysTwoHundredGemsOnlyForAVideoWatchedToItsEnd) {
    GameRun run(FlowTempDir("shop-host-video") + "/progress.db", true);
    GameManager& gm = run.gm();
    run.Seconds(1.0);
    gm.GemCounter = 30;
    gm.mainScreen->ShopOnClick();
    run.Seconds(1.5);  // the shop's first frame binds the host button; the shop interstitial comes and goes
    run.Seconds(2.5);
    ShopScreen& shop = *gm.shopScreen;
    ASSERT_TRUE(run.Active(&shop));
    engine::Button* reward = shop.RewardBtn;
    ASSERT_NE(reward, nullptr);

    const size_t before = run.sim->CallsOf("showRwAd").size();
    reward->Click();
    ASSERT_EQ(run.sim->CallsOf("showRwAd").size(), before + 1);
    EXPECT_EQ(std::get<std::string>(run.sim->CallsOf("showRwAd").back().args[0]), "video");
    EXPECT_EQ(run.sim->Showing(), SimulatedAndroidHost::Overlay::RewardedVideo);
    EXPECT_FALSE(run.sim->Close());  // the countdown runs
    run.Seconds(1.0);
    EXPECT_EQ(gm.GemCounter, 30);
    run.Seconds(2.2);
    ASSERT_TRUE(run.sim->Close());
    run.Seconds(0.2);
    EXPECT_EQ(gm.GemCounter, 230);
    EXPECT_EQ(shop.GemsCounter->GetText(), "230");
    EXPECT_TRUE(run.Active(&shop));  // the shop stays open

    // A video the player leaves early: the host answers with its close message only.
    run.sim->AnswerWithMessages("showRwAd", {{"AdCloseCallback", ""}});
    reward->Click();
    run.Seconds(0.5);
    EXPECT_EQ(gm.GemCounter, 230);
    EXPECT_EQ(shop.GemsCounter->GetText(), "230");
}
