// The fail level screen: the build without videos, the offer following the kit's readiness, the
// not-available notice, the handler locks, and a video without reward reopening the screen.
#include <gtest/gtest.h>

#include "screens_fixture.h"

namespace {

ABTestFlags WithVideos() {
    ABTestFlags f;
    f.hasNoRV = false;
    return f;
}

// Plays the current level into a failure and runs until the fail screen is up.
template <typename Run>
FailLevelScreen* Fail(Run& run) {
    GameManager& gm = run.gm();
    Play(run);
    gm.FailLevel();
    FramesUntil(run.world, [&] { return gm.failLevelScreen->GetNode()->ActiveSelf(); });
    EXPECT_TRUE(gm.failLevelScreen->GetNode()->ActiveSelf());
    return gm.failLevelScreen;
}

int RVEvents(const ScriptedPublisherKit& kit) {
    int n = 0;
    for (auto& e : kit.events) n += e.name.rfind("rv", 0) == 0;
    return n;
}

const char* const kSkip = "SkipLevelReward";

bool Shown(engine::Node* n) { return n->ActiveSelf(); }

} // namespace

TEST(FailLevelScreen, WithoutVideosOnlyRestartAnswersAfterTheEntrance) {
    GameRun run(FlowTempDir("fail-norv") + "/progress.db", false);  // the shipped flags
    ASSERT_TRUE(ABTestVariables::instance(run.world)->HasNoRV());
    FailLevelScreen* fs = Fail(run);
    EXPECT_TRUE(Shown(fs->RestartBtnWithoutRV));
    EXPECT_FALSE(Shown(fs->SkipRVBtn));
    EXPECT_FALSE(Shown(fs->NotAvailableSkipRVBtn));
    EXPECT_FALSE(fs->ListensForReadiness());
    EXPECT_EQ(run.kit->ReadyHandlerCount(), 0u);

    run.kit->SetReady(true);  // nobody listens
    EXPECT_FALSE(Shown(fs->SkipRVBtn));
    run.Seconds(0.2);
    fs->OnClickRestartLevel();  // within the 0.3 s entrance: ignored
    EXPECT_TRUE(run.Active(fs));
    fs->SkipRVBtnClick();  // never unlocked in this build
    EXPECT_TRUE(run.kit->shows.empty());

    run.Seconds(0.15);
    EXPECT_FALSE(fs->resetButtonLock);
    EXPECT_TRUE(fs->skipRVBtnLock);
    EXPECT_NEAR(fs->RestartLevelBtn->LocalScale().x, 0.0f, 1e-6f);
    run.Seconds(2.5);
    EXPECT_NEAR(fs->RestartLevelBtn->LocalScale().x, 0.0f, 1e-6f);  // no pop-in either
    fs->RestartBtnWithoutRV->GetComponent<engine::Button>()->Click();
    EXPECT_FALSE(run.Active(fs));
    EXPECT_TRUE(run.Active(run.gm().mainScreen));
    EXPECT_EQ(RVEvents(*run.kit), 0);
}

TEST(FailLevelScreen, OfferFollowsReadinessWithOneImpressionPerReadyPeriod) {
    FlagRun run("fail-ready", WithVideos());
    FailLevelScreen* fs = Fail(run);
    // Not ready on opening: the grey variant.
    EXPECT_FALSE(Shown(fs->SkipRVBtn));
    EXPECT_TRUE(Shown(fs->NotAvailableSkipRVBtn));
    EXPECT_FALSE(Shown(fs->RestartBtnWithoutRV));
    EXPECT_TRUE(fs->ListensForReadiness());
    EXPECT_EQ(CountAt(*run.kit, "rvImpression", kSkip), 0);

    run.kit->SetReady(true);
    EXPECT_TRUE(Shown(fs->SkipRVBtn));
    EXPECT_FALSE(Shown(fs->NotAvailableSkipRVBtn));
    EXPECT_EQ(CountAt(*run.kit, "rvImpression", kSkip), 1);
    run.kit->SetReady(true);  // still the same period
    EXPECT_EQ(CountAt(*run.kit, "rvImpression", kSkip), 1);
    run.kit->SetReady(false);
    EXPECT_FALSE(Shown(fs->SkipRVBtn));
    EXPECT_TRUE(Shown(fs->NotAvailableSkipRVBtn));
    run.kit->SetReady(true);
    EXPECT_EQ(CountAt(*run.kit, "rvImpression", kSkip), 2);

    // The restart-level button pops in 2 s after the 0.3 s entrance; the offer pulses meanwhile.
    run.Seconds(2.2);
    EXPECT_NEAR(fs->RestartLevelBtn->LocalScale().x, 0.0f, 1e-6f);
    EXPECT_TRUE(fs->skipLevelBtnTweener.IsActive());
    float s = fs->SkipRVBtn->LocalScale().x;
    EXPECT_GT(s, 1.0f);
    EXPECT_LE(s, 1.1f + 1e-4f);
    run.Seconds(0.5);
    EXPECT_NEAR(fs->RestartLevelBtn->LocalScale().x, 1.0f, 1e-4f);

    fs->RestartLevelBtn->GetComponent<engine::Button>()->Click();
    EXPECT_FALSE(run.gm().failLevelScreen->GetNode()->ActiveSelf());
    EXPECT_FALSE(fs->ListensForReadiness());
    run.kit->SetReady(false);
    run.kit->SetReady(true);  // a closed screen counts nothing
    EXPECT_EQ(CountAt(*run.kit, "rvImpression", kSkip), 2);
}

TEST(FailLevelScreen, NotAvailableNoticeLastsOneSecondFromTheLastTap) {
    FlagRun run("fail-notice", WithVideos());
    FailLevelScreen* fs = Fail(run);
    run.Seconds(0.4);
    const std::string own = fs->NotAvailableSkipText->GetText();
    ASSERT_NE(own, "未激活");
    auto* btn = fs->NotAvailableSkipRVBtn->GetComponent<engine::Button>();
    btn->Click();
    EXPECT_EQ(fs->NotAvailableSkipText->GetText(), "未激活");
    run.Seconds(0.5);
    btn->Click();  // the label's own text is kept, not "未激活"
    run.Seconds(0.9);
    EXPECT_EQ(fs->NotAvailableSkipText->GetText(), "未激活");
    run.Seconds(0.2);
    EXPECT_EQ(fs->NotAvailableSkipText->GetText(), own);

    // A restart while the notice is up (the reset kills its timer) must not keep it.
    btn->Click();
    fs->OnClickRestartLevel();
    EXPECT_EQ(fs->NotAvailableSkipText->GetText(), own);
}

TEST(FailLevelScreen, RestartAndSkipInOneFrameActOnTheFirstOnly) {
    for (bool skipFirst : {true, false}) {
        FlagRun run(skipFirst ? "fail-both-skip" : "fail-both-restart", WithVideos());
        run.kit->SetReady(true);
        run.kit->answerShows = false;  // the video stays open
        FailLevelScreen* fs = Fail(run);
        run.Seconds(0.4);
        int level = run.gm().CurrentLevel;
        if (skipFirst) {
            fs->SkipRVBtnClick();
            fs->OnClickRestartLevel();
            EXPECT_EQ(run.kit->shows.size(), 1u);
            EXPECT_EQ(CountAt(*run.kit, "rvClicked", kSkip), 1);
            EXPECT_TRUE(fs->GetNode()->ActiveSelf());  // no restart
        } else {
            fs->OnClickRestartLevel();
            fs->SkipRVBtnClick();
            EXPECT_TRUE(run.kit->shows.empty());
            EXPECT_EQ(CountAt(*run.kit, "rvClicked", kSkip), 0);
            EXPECT_FALSE(fs->GetNode()->ActiveSelf());
        }
        EXPECT_EQ(run.gm().CurrentLevel, level);
    }
}

TEST(FailLevelScreen, VideoEndsTheLevelWithRewardAndReopensTheScreenWithout) {
    for (bool reward : {true, false}) {
        FlagRun run(reward ? "fail-video-reward" : "fail-video-none", WithVideos());
        run.kit->SetReady(true);
        run.kit->reward = reward;
        FailLevelScreen* fs = Fail(run);
        run.Seconds(2.8);  // entrance over, restart-level button in
        ASSERT_NEAR(fs->RestartLevelBtn->LocalScale().x, 1.0f, 1e-4f);
        int level = run.gm().CurrentLevel;
        fs->SkipRVBtn->GetComponent<engine::Button>()->Click();
        ASSERT_EQ(run.kit->shows.size(), 1u);
        EXPECT_EQ(run.kit->shows[0], "SkipLevelReward");
        EXPECT_EQ(CountAt(*run.kit, "rvClicked", kSkip), 1);
        if (reward) {
            EXPECT_EQ(CountAt(*run.kit, "rvWatched", kSkip), 1);
            EXPECT_EQ(run.gm().CurrentLevel, level + 1);
            EXPECT_FALSE(fs->GetNode()->ActiveSelf());
            EXPECT_TRUE(run.gm().mainScreen->GetNode()->ActiveSelf());
            continue;
        }
        // Back as it opened: locked, restart-level button hidden again, the offer re-checked.
        EXPECT_EQ(CountAt(*run.kit, "rvWatched", kSkip), 0);
        EXPECT_EQ(run.gm().CurrentLevel, level);
        EXPECT_TRUE(fs->GetNode()->ActiveSelf());
        EXPECT_TRUE(fs->resetButtonLock);
        EXPECT_TRUE(fs->skipRVBtnLock);
        EXPECT_NEAR(fs->RestartLevelBtn->LocalScale().x, 0.0f, 1e-6f);
        EXPECT_TRUE(Shown(fs->SkipRVBtn));
        EXPECT_TRUE(fs->ListensForReadiness());
        run.Seconds(0.35);
        EXPECT_FALSE(fs->skipRVBtnLock);
        fs->SkipRVBtnClick();
        EXPECT_EQ(run.kit->shows.size(), 2u);
    }
}
