// The simulated Android host: placeholder timings, refusals, scripted answers, call checks.
#include "bridge_fixture.h"

using Overlay = SimulatedAndroidHost::Overlay;
using Cb = AndroidControl::Callback;

// The interstitial stays up for 2 s of world time. Seconds(s) runs s * 60 frames rounded to the
// nearest, so the checks fall on whole frames, and the 0.02 s tolerance below is a little more
// than one frame (0.0167 s).
TEST_F(BridgeTest, SimulatedInterstitialClosesItselfAfterTwoSecondsOrOnAClick) {
    StartSimulated();
    auto& ad = AdControl::Instance(world);
    int done = 0, failed = 0;
    ad.ShowIntAd("game_sb", [&] { ++done; }, [&] { ++failed; });
    EXPECT_EQ(sim->Showing(), Overlay::Interstitial);
    EXPECT_EQ(sim->ShowingPosition(), "game_sb");
    Seconds(1.0);
    EXPECT_NEAR(sim->SecondsLeft(), 1.0, 0.02);
    // A second full-screen ad while one shows is refused with its failure answer.
    int refused = 0;
    // This request takes the place of the callbacks stored for "game_sb", even though its own ad
    // does not open. Its failure answer is a host message, so a frame has to run before `refused`
    // changes.
    ad.ShowIntAd("game_sx", [] {}, [&] { ++refused; });
    Frame();
    EXPECT_EQ(refused, 1);
    // The frames so far are 60 + 1 + 54 = 115, about 1.92 s, so the first ad is still up. The 12
    // frames added below make 127, about 2.12 s, which is past its end.
    Seconds(0.9);
    EXPECT_EQ(sim->Showing(), Overlay::Interstitial);
    Seconds(0.2);
    EXPECT_EQ(sim->Showing(), Overlay::None);
    Frame();
    EXPECT_EQ(done, 0);  // the first request's callbacks were replaced by the refused one's

    ad.ShowIntAd("game_sz", [&] { ++done; }, nullptr);
    Frame();
    // A click ends the ad early and counts as done. The callback runs in the next frame, and
    // `failed` is still 0 because the callback that would raise it was replaced by the refused
    // request.
    EXPECT_TRUE(sim->Click());
    Frame();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(failed, 0);
}

// The countdown lasts 3 s, of which 1 s is left after the first two. Its end only unlocks the
// close button: the video stays until Close() is called.
TEST_F(BridgeTest, SimulatedVideoCountsDownThenWaitsForItsCloseButton) {
    StartSimulated();
    int reward = 0, closed = 0;
    AdControl::Instance(world).ShowRwAd("video", [&] { ++reward; }, [&] { ++closed; }, nullptr);
    EXPECT_EQ(sim->Showing(), Overlay::RewardedVideo);
    Seconds(2.0);
    EXPECT_FALSE(sim->CanClose());
    // While the countdown runs, both Close() and Click() return false and leave the video as it
    // is, so the time left is still about 1 s afterwards.
    EXPECT_FALSE(sim->Close());
    EXPECT_FALSE(sim->Click());
    EXPECT_NEAR(sim->SecondsLeft(), 1.0, 0.02);
    Seconds(1.1);
    EXPECT_TRUE(sim->CanClose());
    Seconds(10);
    EXPECT_EQ(sim->Showing(), Overlay::RewardedVideo);  // no self-close by default
    // Closing after the full countdown earns the reward and the close callback. One frame delivers
    // both, and each runs exactly once.
    EXPECT_TRUE(sim->Close());
    Frame();
    EXPECT_EQ(reward, 1);
    EXPECT_EQ(closed, 1);
}

TEST_F(BridgeTest, SimulatedBannerSplashAndQuit) {
    StartSimulated();
    auto& ad = AdControl::Instance(world);
    ad.ShowBanner();
    // The banner has its own visible flag and answers to the show and hide calls at once, with no
    // frame between. The splash is one of the overlays and goes by itself, within 1.1 s here.
    EXPECT_TRUE(sim->BannerVisible());
    ad.HideBanner();
    EXPECT_FALSE(sim->BannerVisible());
    ad.ShowSplash();
    EXPECT_EQ(sim->Showing(), Overlay::Splash);
    Seconds(1.1);
    EXPECT_EQ(sim->Showing(), Overlay::None);
    ad.Quit();
    Frame();
    EXPECT_TRUE(world.QuitRequested());
}

// Each case scripts how the host answers GetExtraParams, then compares what the callback has
// received at one or more moments after the request.
TEST_F(BridgeTest, ScriptedAnswerTimings) {
    struct Case {
        const char* name;
        std::function<void(SimulatedAndroidHost&)> script;
        // Each list is cumulative: it holds everything received since the request, not just what
        // is new since the previous moment. An empty list means that nothing may have arrived yet.
        std::vector<std::pair<double, std::vector<std::string>>> seen;  // after t seconds: answers so far
    };
    const std::vector<Case> cases = {
        {"default: at once", [](SimulatedAndroidHost&) {}, {{0.02, {"3#2"}}}},
        {"now", [](SimulatedAndroidHost& h) { h.AnswerNow("GetExtraParams"); }, {{0.02, {"3#2"}}}},
        {"after 1.5 s", [](SimulatedAndroidHost& h) { h.AnswerAfter("GetExtraParams", 1.5); },
         {{1.4, {}}, {1.6, {"3#2"}}}},
        {"never", [](SimulatedAndroidHost& h) { h.AnswerNever("GetExtraParams"); }, {{10, {}}}},
        {"with a string, later", [](SimulatedAndroidHost& h) {
             // The two script calls add up: the first sets the text, the second the delay. So
             // nothing is there at 0.4 s and "7#7" is there at 0.6 s.
             h.AnswerWith("GetExtraParams", "7#7");
             h.AnswerAfter("GetExtraParams", 0.5);
         },
         {{0.4, {}}, {0.6, {"7#7"}}}},
        {"other messages", [](SimulatedAndroidHost& h) {
             // These messages take the place of the usual "3#2" answer. Both reach the same
             // callback in the order given, so the callback must outlive its first answer.
             h.AnswerWithMessages("GetExtraParams", {{"IntAdExtraParamsCallback", "a"}, {"IntAdExtraParamsCallback", "b"}});
         },
         {{0.02, {"a", "b"}}}},
    };
    for (const auto& c : cases) {
        // A new world per case keeps one case's script and stored callbacks out of the next. The
        // receiver node is needed in each, because host messages are sent to it by name.
        engine::World w;
        GameStorage::Install(w, &storage);
        auto* h = SimulatedAndroidHost::Install(w, {});
        w.CreateNode("AndroidHelper")->AddComponent<AndroidHelper>();
        c.script(*h);
        std::vector<std::string> got;
        AdControl::Instance(w).GetAdIntExtraParams("game_slsp", [&](const std::string& s) { got.push_back(s); });
        double t = 0;
        for (const auto& [at, expected] : c.seen) {
            // `t` runs on from one moment to the next, so all times count from the request. The
            // 1e-9 absorbs the rounding of the repeated 0.01 additions, which could otherwise cost
            // one step too many.
            while (t + 1e-9 < at) {
                w.Frame(0.01f);
                t += 0.01;
            }
            EXPECT_EQ(got, expected) << c.name << " at " << at;
        }
    }
}

TEST_F(BridgeTest, SimulatedHostAnswersPerSetting) {
    SimulatedAndroidHost::Settings s;
    s.extraParams["game_sx"] = "1#1";
    s.configUrl = "https://example.invalid/cfg";
    StartSimulated(s);
    auto& ad = AdControl::Instance(world);
    std::vector<std::string> got;
    // `n` is captured by value because the returned callback outlives the call of `rec`; `got`
    // lives as long as the test and is shared by reference.
    auto rec = [&](const char* n) { return [&got, n](const std::string& v) { got.push_back(std::string(n) + "=" + v); }; };
    ad.GetAdIntExtraParams("game_sx", rec("sx"));
    // A frame after each request lets its answer arrive before the next request to the same method
    // brings another callback.
    Frame();
    ad.GetAdIntExtraParams("unknown_position", rec("unknown"));
    Frame();
    ad.GetAdIntExtraParams("", rec("none"));
    Frame();
    ad.GetAdIntDynamicParams(rec("dyn"));
    Frame();
    // A configured address leads to the first callback, so "no url" must not show up in the list
    // below.
    ad.GetConfigUrlParams(rec("url"), [&] { got.push_back("no url"); });
    Frame();
    // The ID and the edition are asked for in the same frame, and both answers arrive, each at its
    // own callback.
    ad.GetAndroidID(rec("id"), nullptr, nullptr);
    ad.GetEdition(rec("ed"), nullptr, nullptr);
    Frame();
    EXPECT_EQ(got, (std::vector<std::string>{"sx=1#1", "unknown=", "none=", "dyn=10:10:10",
                                             "url=https://example.invalid/cfg", "id=sim-android-0001",
                                             "ed=ballmaze-simulated"}));
}

// The simulated host notes each call whose name or argument list it does not know, so an empty
// problem list after this tour shows that both sides agree. Calls with an optional text are made
// with and without it.
TEST_F(BridgeTest, EveryCallTheFacadeMakesIsOneTheSimulatedHostAccepts) {
    StartSimulated();
    auto& ad = AdControl::Instance(world);
    ad.ShowBanner();
    ad.HideBanner();
    ad.SetMessageAdWithDP(320, 50);
    ad.ShowMessageAd("m", 1, 2, nullptr, nullptr, nullptr);
    ad.ShowMessageAd("", 1, 2, nullptr, nullptr, nullptr);
    ad.HideMessageAd();
    ad.SendEvent("new01");
    ad.SendEvent("all01", "1");
    ad.UMStatistics("lv");
    ad.UMStatistics("lv", "2");
    ad.CallShake();
    ad.GetConfigParams(nullptr);
    ad.GetAdIntDynamicParams2(nullptr);
    ad.MySendEvent("3", 1, 20);
    ad.RYGameTime(1000);
    ad.MyOnLogin();
    ad.ShowOpenOrInstallAppDialog();
    ad.ShowIntAd("", nullptr, nullptr);
    // Three seconds outlast the 2 s interstitial. Without the wait the video would be refused, as
    // only one full-screen ad can show at a time.
    Seconds(3);
    ad.ShowRwAd("video", nullptr, nullptr, nullptr);
    // This passes the 3 s countdown, so that Close() works and no overlay is left for the last
    // check of the test.
    Seconds(3.1);
    sim->Close();
    ad.GetServerMessage("", nullptr, nullptr);
    AndroidControl::Instance(world).PlayShock(30);
    Frame();
    // The streamed text is evaluated only if the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(sim->Problems().empty()) << sim->Problems().front();
    EXPECT_TRUE(log.Has("simulated host: setMessageAdSizeDP(320, 50)"));
    EXPECT_TRUE(log.Has("simulated host: umengOnEvent(\"all01\", \"1\")"));

    // A method it lacks, or a wrong argument list, is reported and does nothing.
    sim->Call("noSuchMethod", {});
    // The method exists but gets a number it does not accept. Together with the unknown name above
    // that makes two problems, and no ad opens.
    sim->Call("showIntAd", {engine::HostArg(int32_t{4})});
    EXPECT_EQ(sim->Problems().size(), 2u);
    EXPECT_EQ(sim->Showing(), Overlay::None);
    EXPECT_TRUE(log.Has("no method noSuchMethod"));
}
