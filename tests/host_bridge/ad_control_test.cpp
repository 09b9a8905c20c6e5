// The ad facade: the level-end interstitial decision against host answers and configurations,
// the focus rule around ads and pages (canAwake), and the ad switch.
#include "bridge_fixture.h"

#include <algorithm>

#include "engine/core/component.h"
#include "engine/storage/json.h"

using engine::Platform;
using Cb = AndroidControl::Callback;

namespace {

// What the game manager does on focus: "game_awaken" only while canAwake, else re-arm it.
class AwakeRule : public engine::Component {
public:
    // A return to the app while canAwake is false only sets it to true, so the next return is the
    // one that shows "game_awaken". ShowIntAd itself clears canAwake, so the focus that comes back
    // when the awaken ad closes lands in the else branch and no second ad follows.
    void OnApplicationFocus(bool focused) override {
        if (!focused) return;
        auto& ad = AdControl::Instance(GetWorld());
        if (ad.canAwake) ad.ShowIntAd("game_awaken", nullptr, nullptr);
        else ad.canAwake = true;
    }
};

// The callbacks capture this, so a LevelEnd has to stay in scope until the answers it should count
// have been delivered.
struct LevelEnd {
    engine::World& world;
    int succ = 0;
    int fail = 0;
    // The game manager's call: success logs, fail shows the picture interstitial.
    void Request() {
        // succ and fail do not exclude each other: an unreadable configuration such as "abc" runs
        // both, which is why they are counted separately instead of being kept as one result.
        AdControl::Instance(world).Parameter(
            "game_slsp", [this] { ++succ; },
            [this] {
                ++fail;
                AdControl::Instance(world).ShowIntAd("game_sltp", nullptr, nullptr);
            });
    }
};

// Takes the first argument of each call, in call order. A call without arguments becomes an empty
// string so that it still counts. std::get throws when the first argument holds another type, so
// this suits calls like showIntAd, whose first argument is a string.
std::vector<std::string> Positions(const std::vector<engine::HostCall>& calls) {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.args.empty() ? "" : std::get<std::string>(c.args[0]));
    return out;
}

} // namespace

TEST_F(BridgeTest, LevelEndInterstitialAcrossLevelsOneToFiveForEachHostAnswer) {
    struct Case {
        const char* name;
        std::function<void(SimulatedAndroidHost&)> script;
        // Per level 1..5: the interstitials shown, and how often succ and fail ran.
        std::vector<std::vector<std::string>> shown;
        std::vector<std::pair<int, int>> callbacks;
    };
    const std::vector<std::string> none, video{"game_slsp"}, picture{"game_sltp"};
    // With "3#2" the video comes at level 3 and then every 2 levels, so at 3 and 5; level 1 shows
    // nothing, and levels 2 and 4 get the picture. An empty answer runs fail alone, "abc" runs
    // both callbacks, and a missing answer runs neither.
    const std::vector<Case> cases = {
        {"3#2 (default setting)", [](SimulatedAndroidHost&) {}, {none, picture, video, picture, video},
         {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}}},
        {"empty string", [](SimulatedAndroidHost& h) { h.SetExtraParams("game_slsp", ""); },
         {picture, picture, picture, picture, picture}, {{0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}}},
        {"abc", [](SimulatedAndroidHost& h) { h.AnswerWith("GetExtraParams", "abc"); },
         {picture, picture, picture, picture, picture}, {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}},
        {"no answer", [](SimulatedAndroidHost& h) { h.AnswerNever("GetExtraParams"); }, {none, none, none, none, none},
         {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {"answered by CallBackAdMessage, a second later",
         [](SimulatedAndroidHost& h) {
             h.GetSettings().extraParamsMessage = "CallBackAdMessage";
             // The late answer and the 2 s interstitial take about 3 s together, which fits into
             // the frames run per level; a longer delay here would need a longer run there.
             h.AnswerAfter("GetExtraParams", 1.0);
         },
         {none, picture, video, picture, video}, {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}}},
    };
    for (const auto& c : cases) {
        // A new world, host and receiver per case keep one script's answers out of the next case.
        // Within a case the five levels share them, so they also run one after another on the same
        // callback slots.
        engine::World w;
        GameStorage::Install(w, &storage);
        auto* h = SimulatedAndroidHost::Install(w, {});
        w.CreateNode("AndroidHelper")->AddComponent<AndroidHelper>();
        c.script(*h);
        for (int level = 1; level <= 5; ++level) {
            AdControl::Instance(w).currentLevel = [level] { return level; };
            // Drops the calls recorded for the previous level, so the comparison below sees one
            // level's interstitials.
            h->Clear();
            LevelEnd end{w};
            end.Request();
            w.RunFrames(4 * 60);  // the answer, and the interstitial's 2 s
            EXPECT_EQ(Positions(h->CallsOf("showIntAd")), c.shown[static_cast<size_t>(level - 1)])
                << c.name << ", level " << level;
            EXPECT_EQ(std::make_pair(end.succ, end.fail), c.callbacks[static_cast<size_t>(level - 1)])
                << c.name << ", level " << level;
            EXPECT_EQ(h->Showing(), SimulatedAndroidHost::Overlay::None) << c.name;
        }
        EXPECT_TRUE(h->Problems().empty()) << c.name;
    }
}

// The table fixes what counts as readable: a third field is ignored, and surrounding spaces and a
// leading plus are accepted. A missing field, trailing letters, a fraction or a number beyond 32
// bits takes the failure path.
TEST_F(BridgeTest, LevelEndDecisionPerConfiguration) {
    StartRecording(Platform::Android);
    // Per level 1..6: V video interstitial, P picture path (succ; "game_sltp" from level 2),
    // F failure path (succ then fail, which shows "game_sltp" at any level).
    struct Case {
        std::string config;
        std::string expected;
    };
    // The rows with "a#b" fit this rule: video when level >= a and level - a divides evenly by b.
    // "0#3" gives levels 3 and 6, and -2 as the step gives the same levels as 2. With -2147483648
    // as the start, level 1 is 2147483649 away, which leaves 2 when divided by 2147483647, so no
    // video; the difference needs more than 32 bits. A step of 0 must fail before any division.
    const std::vector<Case> cases = {
        {"3#2", "PPVPVP"},
        {"1#1", "VVVVVV"},
        {"0#3", "PPVPPV"},
        {"3#2#9", "PPVPVP"},
        {"3#-2", "PPVPVP"},
        {" 3 # 2\n", "PPVPVP"},
        {"+3#2", "PPVPVP"},
        {"3#2#" + std::string(1 << 20, '9'), "PPVPVP"},
        {"-2147483648#2147483647", "PPPPPP"},
        {"5#0", "FFFFFF"},
        {"abc", "FFFFFF"},
        {"4", "FFFFFF"},
        {"#", "FFFFFF"},
        {"2#", "FFFFFF"},
        {"3#x", "FFFFFF"},
        {"3x#2", "FFFFFF"},
        {"1.5#2", "FFFFFF"},
        {"99999999999#2", "FFFFFF"},
        {std::string(1 << 20, '7'), "FFFFFF"},
    };
    for (const auto& c : cases) {
        std::string got;
        for (int level = 1; level <= 6; ++level) {
            AdControl::Instance(world).currentLevel = [level] { return level; };
            host->Clear();
            LevelEnd end{world};
            end.Request();
            Answer("CallBackAdMessage", c.config);
            auto shown = Positions(host->CallsOf("showIntAd"));
            char kind = '?';
            // Both counters must still be zero for V, because the video interstitial has been
            // requested but not yet ended. If no pattern fits, the '?' stays and marks the level
            // in the compared string.
            if (shown == std::vector<std::string>{"game_slsp"} && end.succ == 0 && end.fail == 0) kind = 'V';
            else if (end.succ == 1 && end.fail == 0 && shown == (level > 1 ? std::vector<std::string>{"game_sltp"}
                                                                           : std::vector<std::string>{}))
                kind = 'P';
            else if (end.succ == 1 && end.fail == 1 && shown == std::vector<std::string>{"game_sltp"}) kind = 'F';
            got += kind;
            // Sent after the letter is taken and while end is still in scope, because the video's
            // complete callback counts into end.
            Answer("AdIntCompleteCallback");  // end whatever was shown
        }
        // Some configurations are about a megabyte long, so the failure text is cut.
        EXPECT_EQ(got, c.expected) << c.config.substr(0, 40);
    }
    EXPECT_TRUE(log.Has("configStrArr3#2"));
    EXPECT_TRUE(log.Has("获取异常播放通关图片插屏"));
}

// Level 3 under the default "3#2" asks for the video. The host answers the picture request with
// AdErrorCallback too, but that request carried null callbacks, which replaced the stored ones, so
// fail runs once and the fallback does not loop.
TEST_F(BridgeTest, AFailedVideoInterstitialFallsBackToThePictureOne) {
    StartSimulated();
    sim->AnswerWithMessages("showIntAd", {{"AdErrorCallback", ""}});
    sim->AnswerNow("showIntAd");
    AdControl::Instance(world).currentLevel = [] { return 3; };
    LevelEnd end{world};
    end.Request();
    Frame(3);
    EXPECT_EQ(Positions(sim->CallsOf("showIntAd")), (std::vector<std::string>{"game_slsp", "game_sltp"}));
    EXPECT_EQ(end.succ, 0);
    EXPECT_EQ(end.fail, 1);
}

// The same "1#1" gives a video at every tested level once currentLevel is set. Here it is left
// unset, and the result is that of an unreadable configuration: succ, fail and the picture.
TEST_F(BridgeTest, WithoutAGameManagerTheDecisionTakesThePicturePath) {
    StartRecording(Platform::Android);
    LevelEnd end{world};
    end.Request();
    Answer("CallBackAdMessage", "1#1");
    EXPECT_EQ(end.succ, 1);
    EXPECT_EQ(end.fail, 1);
    EXPECT_EQ(Positions(host->CallsOf("showIntAd")), (std::vector<std::string>{"game_sltp"}));
}

TEST_F(BridgeTest, FocusAroundInterstitialsAndPagesShowsTheAwakenAdOnlyAfterAPlainReturn) {
    StartSimulated();
    world.CreateNode("GameManager")->AddComponent<AwakeRule>();
    auto& ad = AdControl::Instance(world);
    // The host's calls are not cleared during this test, so this is a running total and the
    // expected numbers grow.
    auto awakens = [&] {
        auto p = Positions(sim->CallsOf("showIntAd"));
        return static_cast<size_t>(std::count(p.begin(), p.end(), std::string("game_awaken")));
    };
    auto cycle = [&] {  // the player leaves the app and comes back
        world.BroadcastFocus(false);
        world.BroadcastFocus(true);
        Seconds(3);  // an awaken interstitial, if any, closes itself
    };

    cycle();  // first return after start: only re-arms
    EXPECT_EQ(awakens(), 0u);
    EXPECT_TRUE(ad.canAwake);

    // canAwake must be false as soon as the call returns, before a frame has run; the overlay
    // itself is checked a frame later.
    ad.ShowIntAd("game_sb", [] {}, nullptr);
    EXPECT_FALSE(ad.canAwake);
    Frame();
    EXPECT_EQ(sim->Showing(), SimulatedAndroidHost::Overlay::Interstitial);
    Seconds(3);  // closes itself; the game regains focus
    EXPECT_EQ(awakens(), 0u);
    EXPECT_TRUE(ad.canAwake);

    cycle();  // a plain return now shows it, and its own end does not show another
    EXPECT_EQ(awakens(), 1u);
    // The first awaken ad cleared canAwake and its closing set it again, so this return shows the
    // second one.
    cycle();
    EXPECT_EQ(awakens(), 2u);

    // A page follows the same pattern as an interstitial: opening it clears canAwake, and the
    // return from it re-arms without an ad. The total therefore stays at 2 here and reaches 3 with
    // the next cycle.
    ad.ShowProtocol();
    Frame();
    EXPECT_EQ(sim->Showing(), SimulatedAndroidHost::Overlay::PrivacyPage);
    EXPECT_TRUE(sim->Close());
    Frame();
    EXPECT_EQ(awakens(), 2u);  // back from the page: no awaken ad
    cycle();
    EXPECT_EQ(awakens(), 3u);  // the time after that: shown

    ad.ShowUser();
    Frame();
    EXPECT_EQ(sim->Showing(), SimulatedAndroidHost::Overlay::TermsPage);
    EXPECT_TRUE(sim->Click());
    Frame();
    EXPECT_EQ(awakens(), 3u);
}

// With isShowAd false the three ad requests run their success callback without an ad, while the
// two parameter requests run neither of theirs. A caller waiting on Parameter therefore hears
// nothing in this mode.
TEST_F(BridgeTest, WithAdsOffNothingReachesTheHostAndEventsAreRecordedLocally) {
    StartSimulated();
    auto& ad = AdControl::Instance(world);
    ad.isShowAd = false;
    ad.canAwake = true;
    std::vector<std::string> fired;
    auto cb = [&](const char* n) { return Cb([&fired, n] { fired.push_back(n); }); };
    ad.ShowIntAd("game_sb", cb("int succ"), cb("int fail"));
    ad.ShowRwAd("video", cb("rw complete"), cb("rw close"), cb("rw fail"));
    ad.ShowMessageAd("m", 1, 2, cb("msg succ"), cb("msg close"), cb("msg fail"));
    ad.Parameter("game_slsp", cb("param succ"), cb("param fail"));
    ad.GetServerMessage("game_slsp", cb("server succ"), cb("server fail"));
    ad.ShowBanner();
    ad.HideBanner();
    ad.ShowSplash();
    ad.ShowOpenOrInstallAppDialog();
    ad.ShowProtocol();
    ad.ShowUser();
    ad.SetMessageAdWithDP(1, 2);
    ad.HideMessageAd();
    ad.UMStatistics("lv", "3");
    UmengDisMgr::Instance(world).CountOnPeoples("new01");
    UmengDisMgr::Instance(world).CountOnPeoples("all01", "1");
    UmengDisMgr::Instance(world).CountOnNumber("all02", "1");
    Seconds(5);
    EXPECT_TRUE(sim->Calls().empty());
    EXPECT_EQ(fired, (std::vector<std::string>{"int succ", "rw complete", "msg succ"}));
    EXPECT_TRUE(ad.canAwake);  // nothing left the game
    EXPECT_TRUE(log.Has("广告:视频:video"));

    auto saved = storage.Saves().LoadOrdered(UMCheck::kSaveId);
    ASSERT_TRUE(saved.has_value());
    // A labelled event is stored as event, label, count, and an unlabelled one as event, count.
    // The "lv" event from UMStatistics does not appear; the three entries come from the
    // UmengDisMgr calls. Comparing the text also fixes the key order, with the labelled group
    // first although "new01" was counted first.
    EXPECT_EQ(saved->dump(), R"({"umengKeyLabel":{"all01":{"1":1},"all02":{"1":1}},"umengKey":{"new01":1}})");
}

TEST_F(BridgeTest, RequestsThatLeaveTheGameClearCanAwakeOnlyWhenAdsAreOn) {
    struct Case {
        const char* name;
        std::function<void(AdControl&)> op;
        bool leaves;
    };
    const std::vector<Case> cases = {
        {"interstitial", [](AdControl& a) { a.ShowIntAd("game_sz", nullptr, nullptr); }, true},
        {"video", [](AdControl& a) { a.ShowRwAd("video", nullptr, nullptr, nullptr); }, true},
        {"privacy", [](AdControl& a) { a.ShowProtocol(); }, true},
        {"terms", [](AdControl& a) { a.ShowUser(); }, true},
        {"banner", [](AdControl& a) { a.ShowBanner(); }, false},
        {"splash", [](AdControl& a) { a.ShowSplash(); }, false},
        {"event", [](AdControl& a) { a.SendEvent("new01"); }, false},
        {"level end", [](AdControl& a) { a.Parameter("game_slsp", nullptr, nullptr); }, false},
    };
    StartRecording(Platform::Android);
    for (bool adsOn : {true, false}) {
        for (const auto& c : cases) {
            auto& ad = AdControl::Instance(world);
            ad.isShowAd = adsOn;
            // Set again for every case; otherwise one request that clears it would decide the
            // result of the next.
            ad.canAwake = true;
            c.op(ad);
            // "level end" leaves canAwake alone because it only asks for the configuration. No
            // answer is sent here, so no interstitial follows that could clear it.
            EXPECT_EQ(ad.canAwake, !(adsOn && c.leaves)) << c.name << (adsOn ? " ads on" : " ads off");
        }
    }
}

TEST_F(BridgeTest, AndroidOnlyHostPagesAreNotCalledElsewhere) {
    for (Platform p : {Platform::Other, Platform::IOS}) {
        engine::World w;
        auto* f = engine::HostFacility::Install(w, p);
        // The facility takes ownership of the host, so rec is valid only as long as this loop's
        // world. The cast holds because the object handed in is a RecordingHost.
        auto& rec = static_cast<engine::RecordingHost&>(f->SetHost(std::make_unique<engine::RecordingHost>()));
        GameStorage::Install(w, &storage);
        auto& ad = AdControl::Instance(w);
        ad.ShowSplash();
        ad.ShowOpenOrInstallAppDialog();
        ad.ShowProtocol();
        ad.ShowUser();
        ad.Quit();
        EXPECT_TRUE(rec.Calls().empty()) << PlatformName(p);
        // canAwake starts out false, which the focus test relies on as well, and none of these
        // calls may set it.
        EXPECT_FALSE(ad.canAwake);
    }
}
