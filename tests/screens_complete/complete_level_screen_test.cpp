// The complete level screen on the real stages: what it shows, the video offer and its
// impressions, the departure with its gems, and the guards on repeated taps.
#include "complete_fixture.h"
#include "engine/render/text_raster.h"
#include "game/ui/background_controller.h"

namespace {
// Time the leader board needs for a climb of `n` places, plus a little.
double AfterClimb(int n) { return LeaderBoardView::ClimbSeconds(n) + 0.1; }
} // namespace

TEST(CompleteLevelScreen, ShowsTitleStarsAndScores) {
    for (int stars : {1, 2, 3}) {
        SCOPED_TRACE(stars);
        FlagRun run("cl-stars-" + std::to_string(stars), false);
        run.gm().GemCounter = 1234;
        run.gm().BestScore = 10;
        run.Complete(40, 37, stars);
        CompleteLevelScreen& s = run.screen();
        EXPECT_TRUE(FlagRun::Visible(s.FilledStar1));
        EXPECT_EQ(FlagRun::Visible(s.FilledStar2), stars >= 2);
        EXPECT_EQ(FlagRun::Visible(s.FilledStar3), stars >= 3);
        EXPECT_EQ(s.Score->GetText(), "37");
        EXPECT_EQ(s.BestScore->GetText(), "40");  // already raised by the completion
        EXPECT_EQ(s.GemCounter->GetText(), "1.2K");
        EXPECT_EQ(s.CompleteLevelText->GetText(), "关卡 1\n 完成");
        // The title unfolds in 0.3 s; no button before the board hands over.
        EXPECT_FLOAT_EQ(s.CompleteLevelBG->LocalScale().y, 0.0f);
        run.Seconds(0.4);
        EXPECT_NEAR(s.CompleteLevelBG->LocalScale().y, 1.0f, 1e-4);
        EXPECT_NEAR(s.CompleteLevelText->GetNode()->LocalScale().y, 1.0f, 1e-4);
        EXPECT_FALSE(FlagRun::Visible(s.NextLevelBtn));
        EXPECT_FALSE(FlagRun::Visible(s.NoThanksBtn));
    }
}

// What the player is paid, how many gems fly, and what the next screen offers, per path.
TEST(CompleteLevelScreen, RewardsPerPath) {
    enum class Path { ShippedNext, NoThanks, Video, VideoClosedEarly };
    struct Case {
        const char* name;
        Path path;
        int flying, paid;
    };
    const std::vector<Case> cases = {
        {"shipped build: next button only", Path::ShippedNext, 25, 50},
        {"no thanks, no video ready", Path::NoThanks, 25, 50},
        {"rewarded video", Path::Video, 75, 150},
        {"video closed early, then next", Path::VideoClosedEarly, 25, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlagRun run(std::string("cl-pay-") + std::to_string(static_cast<int>(c.path)), c.path != Path::ShippedNext);
        GameManager& gm = run.gm();
        gm.GemCounter = 100;
        run.kit->SetReady(c.path == Path::Video || c.path == Path::VideoClosedEarly);
        run.kit->reward = c.path == Path::Video;
        run.Complete(95, 95, 3);
        CompleteLevelScreen& s = run.screen();
        // The base reward is saved with the won level before any button: a kill keeps it. The
        // counter shows it only with the count-up.
        EXPECT_EQ(gm.GemCounter, 150);
        EXPECT_EQ(GameStorage::Keys().GetInt("gem_counter"), 150);
        EXPECT_EQ(GameStorage::Keys().GetInt("current_level"), 2);
        EXPECT_EQ(s.GemCounter->GetText(), "100");
        run.Seconds(AfterClimb(3));
        run.Seconds(2.6);  // the decline appears 2 s after the buttons, zoomed in 0.5 s

        switch (c.path) {
        case Path::ShippedNext:
            EXPECT_TRUE(FlagRun::Visible(s.NextLevelBtn));
            EXPECT_FALSE(FlagRun::Visible(s.CoinsRVBtn));
            EXPECT_FALSE(FlagRun::Visible(s.NotACoinsRVBtn));
            EXPECT_FALSE(FlagRun::Visible(s.NoThanksBtn));
            run.Click(s.NextLevelBtn);
            break;
        case Path::NoThanks:
            EXPECT_FALSE(FlagRun::Visible(s.NextLevelBtn));
            EXPECT_TRUE(FlagRun::Visible(s.NotACoinsRVBtn));
            EXPECT_TRUE(FlagRun::Visible(s.NoThanksBtn));
            EXPECT_NEAR(s.NoThanksBtn->LocalScale().x, 1.0f, 1e-3);
            run.Click(s.NoThanksBtn);
            break;
        case Path::Video:
            EXPECT_TRUE(FlagRun::Visible(s.CoinsRVBtn));
            run.Click(s.CoinsRVBtn);
            EXPECT_EQ(run.kit->shows, std::vector<std::string>{"MultiplyCoins"});
            EXPECT_EQ(run.Offer("rvClicked"), 1);
            EXPECT_EQ(run.Offer("rvWatched"), 1);
            break;
        case Path::VideoClosedEarly:
            run.Click(s.CoinsRVBtn);
            EXPECT_EQ(run.Offer("rvWatched"), 0);
            EXPECT_EQ(gm.GemCounter, 150);  // the base reward only
            EXPECT_EQ(s.GemCounter->GetText(), "100");
            EXPECT_FALSE(s.DepartureStarted());
            // Only the next button, and the offer is not made again.
            EXPECT_TRUE(FlagRun::Visible(s.NextLevelBtn));
            EXPECT_FALSE(FlagRun::Visible(s.CoinsRVBtn));
            EXPECT_FALSE(FlagRun::Visible(s.NoThanksBtn));
            run.kit->SetReady(false);
            run.kit->SetReady(true);
            EXPECT_FALSE(FlagRun::Visible(s.CoinsRVBtn));
            run.Seconds(0.6);
            run.Click(s.NextLevelBtn);
            break;
        }
        ASSERT_TRUE(s.DepartureStarted());
        EXPECT_EQ(static_cast<int>(s.FlyingGems().size()), c.flying);
        EXPECT_FALSE(FlagRun::Visible(s.NextLevelBtn));
        EXPECT_FALSE(FlagRun::Visible(s.NoThanksBtn));
        EXPECT_FALSE(FlagRun::Visible(s.CoinsRVBtn));
        EXPECT_FALSE(FlagRun::Visible(s.NotACoinsRVBtn));
        for (engine::Node* g : s.FlyingGems()) {
            engine::Vec2 p = g->GetComponent<engine::RectTransform>()->AnchoredPosition();
            EXPECT_LE(std::max(std::abs(p.x), std::abs(p.y)), 200.0f);
        }
        // 1.1 s: the gems arrive at the icon and the counter starts counting.
        run.Seconds(1.08);
        engine::Vec3 icon = s.GemImage->GetNode()->Position();
        for (engine::Node* g : s.FlyingGems()) EXPECT_LT(glm::length(g->Position() - icon), 1.0f);
        EXPECT_EQ(s.GemCounter->GetText(), "100");
        run.Seconds(0.2);
        int shown = std::atoi(s.GemCounter->GetText().c_str());
        EXPECT_GT(shown, 100);
        EXPECT_LT(shown, 100 + c.paid);
        EXPECT_TRUE(s.FlyingGems().empty()) << "returned to the pool at 1.2 s";
        // The whole reward is saved by now (a video's rest at the tap): the count-up only shows it.
        EXPECT_EQ(gm.GemCounter, 100 + c.paid);
        EXPECT_EQ(GameStorage::Keys().GetInt("gem_counter"), 100 + c.paid);
        EXPECT_EQ(GameStorage::Keys().GetInt("current_level"), 2);
        EXPECT_FALSE(GameStorage::Keys().HasPendingChanges()) << "on disk, not only in the buffer";
        EXPECT_EQ(gm.CurrentLevel, 1);
        // 1.6 s: credited and the next level built.
        run.Seconds(0.35);
        EXPECT_EQ(gm.GemCounter, 100 + c.paid);
        EXPECT_EQ(gm.CurrentLevel, 2);
        EXPECT_FALSE(FlagRun::Visible(s.GetNode()));
        EXPECT_TRUE(FlagRun::Visible(gm.mainScreen->GetNode()));
        run.Seconds(1);
        EXPECT_EQ(gm.GemCounter, 100 + c.paid);
        EXPECT_EQ(gm.CurrentLevel, 2);
    }
}

TEST(CompleteLevelScreen, OneImpressionPerPeriodOfReadinessAcrossShowings) {
    FlagRun run("cl-impression", true);
    run.kit->SetReady(true);
    CompleteLevelScreen& s = run.screen();
    run.Complete(95, 95, 1);
    EXPECT_TRUE(FlagRun::Visible(s.CoinsRVBtn)) << "the offer is there while the board climbs";
    EXPECT_EQ(run.Offer("rvImpression"), 1);
    run.kit->SetReady(true);  // still ready: no second impression
    EXPECT_EQ(run.Offer("rvImpression"), 1);
    run.Seconds(AfterClimb(3));
    EXPECT_EQ(run.Offer("rvImpression"), 1);
    run.Seconds(2.6);
    run.Click(s.NoThanksBtn);
    run.Seconds(2);
    ASSERT_EQ(run.gm().CurrentLevel, 2);

    // The next showing with the video still ready reports nothing new.
    run.Complete(40, 40, 1);
    EXPECT_TRUE(FlagRun::Visible(s.CoinsRVBtn));
    EXPECT_EQ(run.Offer("rvImpression"), 1);
    // Not ready in between: the grey button, and the next readiness is a new impression.
    run.kit->SetReady(false);
    EXPECT_FALSE(FlagRun::Visible(s.CoinsRVBtn));
    EXPECT_TRUE(FlagRun::Visible(s.NotACoinsRVBtn));
    run.kit->SetReady(true);
    EXPECT_TRUE(FlagRun::Visible(s.CoinsRVBtn));
    EXPECT_FALSE(FlagRun::Visible(s.NotACoinsRVBtn));
    EXPECT_EQ(run.Offer("rvImpression"), 2);
    const auto& e = run.kit->events.back();
    ASSERT_EQ(e.name, "rvImpression");
    EXPECT_EQ(std::get<std::string>(e.params.at("location")), "MultiplyCoins");
    EXPECT_EQ(std::get<int>(e.params.at("lastMissionID")), 2);

    // Off the screen nobody listens.
    run.Seconds(AfterClimb(1) + 2.6);
    run.Click(s.NoThanksBtn);
    run.Seconds(2);
    EXPECT_FALSE(FlagRun::Visible(s.GetNode()));
    run.kit->SetReady(false);
    run.kit->SetReady(true);
    EXPECT_EQ(run.Offer("rvImpression"), 2);
}

TEST(CompleteLevelScreen, ASecondTapOnTheVideoButtonIsIgnored) {
    FlagRun run("cl-double-video", true);
    run.kit->SetReady(true);
    run.kit->answerShows = false;  // the video stays open
    run.Complete(95, 95, 1);
    run.Seconds(AfterClimb(3));
    CompleteLevelScreen& s = run.screen();
    s.CoinsRVBtnClick();
    s.CoinsRVBtnClick();
    EXPECT_EQ(run.kit->shows.size(), 1u);
    EXPECT_EQ(run.Offer("rvClicked"), 1);
    EXPECT_FALSE(FlagRun::Visible(s.CoinsRVBtn));
    EXPECT_FALSE(FlagRun::Visible(s.NoThanksBtn));
    s.OnClickNextLevel();  // locked while the video plays
    EXPECT_FALSE(s.DepartureStarted());
}

TEST(CompleteLevelScreen, TheNotAvailableNoticeStaysASecondAfterTheLastTap) {
    FlagRun run("cl-not-available", true);
    run.Complete(95, 95, 1);
    run.Seconds(AfterClimb(3));
    CompleteLevelScreen& s = run.screen();
    ASSERT_TRUE(FlagRun::Visible(s.NotACoinsRVBtn));
    ASSERT_FALSE(FlagRun::Visible(s.NotACoinsRVText));
    run.Click(s.NotACoinsRVBtn);
    EXPECT_TRUE(FlagRun::Visible(s.NotACoinsRVText));
    EXPECT_FALSE(FlagRun::Visible(s.NotACoinsRVContent));
    run.Seconds(0.6);
    run.Click(s.NotACoinsRVBtn);
    run.Seconds(0.9);  // 1.5 s after the first tap
    EXPECT_TRUE(FlagRun::Visible(s.NotACoinsRVText));
    run.Seconds(0.2);
    EXPECT_FALSE(FlagRun::Visible(s.NotACoinsRVText));
    EXPECT_TRUE(FlagRun::Visible(s.NotACoinsRVContent));
    EXPECT_EQ(run.Offer("rvClicked"), 0);
    // A video that becomes ready swaps in the real offer, still pulsing.
    run.kit->SetReady(true);
    EXPECT_TRUE(FlagRun::Visible(s.CoinsRVBtn));
    float a = s.CoinsRVBtn->LocalScale().x;
    run.Seconds(0.5);
    float b = s.CoinsRVBtn->LocalScale().x;
    EXPECT_NE(a, b);
    EXPECT_GE(std::min(a, b), 1.0f - 1e-4f);
    EXPECT_LE(std::max(a, b), 1.1f + 1e-4f);
}

// A video watched while the board still climbs starts the departure; the board's hand-over
// that follows must neither offer the next button nor let a second departure start.
TEST(CompleteLevelScreen, ADepartureRunsOncePerShowing) {
    FlagRun run("cl-once", true);
    run.kit->SetReady(true);
    GameManager& gm = run.gm();
    gm.GemCounter = 0;
    run.Complete(95, 95, 1);
    CompleteLevelScreen& s = run.screen();
    run.Seconds(1.5);  // the board hands over at 2.59 s, the departure would end at 3.1 s
    run.Click(s.CoinsRVBtn);
    ASSERT_TRUE(s.DepartureStarted());
    run.Seconds(1.2);  // past the board's hand-over
    EXPECT_EQ(gm.CurrentLevel, 1);
    EXPECT_FALSE(FlagRun::Visible(s.NextLevelBtn));
    EXPECT_FALSE(FlagRun::Visible(s.NoThanksBtn));
    EXPECT_TRUE(s.nextButtonLock);
    s.OnClickNextLevel();
    s.CoinsRVBtnClick();
    run.Seconds(1);
    EXPECT_EQ(gm.CurrentLevel, 2);
    EXPECT_EQ(gm.GemCounter, 150);
    EXPECT_EQ(run.kit->shows.size(), 1u);
    run.Seconds(2);
    EXPECT_EQ(gm.CurrentLevel, 2);
    EXPECT_EQ(gm.GemCounter, 150);
}

TEST(CompleteLevelScreen, ButtonStageLogLinesAndTheSameButtonsAtLevelTen) {
    for (int level : {10, 11}) {
        SCOPED_TRACE(level);
        FlagRun run("cl-log-" + std::to_string(level), true);
        run.gm().CurrentLevel = level;
        LogCapture log;
        run.Complete(95, 95, 1);
        run.Seconds(AfterClimb(3) + 2.6);
        std::string l = std::to_string(level);
        EXPECT_EQ(log.Has("#### CompleteLevelScreen:: ShowNextBtn: -> CurrentLevel: " + l + " ShowRateUsPopup"),
                  level == 10);
        EXPECT_EQ(log.Has("#### CompleteLevelScreen:: ShowNextBtn: -> isInterShown: False Level completed: " + l),
                  level != 10);
        EXPECT_TRUE(FlagRun::Visible(run.screen().NotACoinsRVBtn));
        EXPECT_TRUE(FlagRun::Visible(run.screen().NoThanksBtn));
        EXPECT_FALSE(FlagRun::Visible(run.screen().NextLevelBtn));
    }
}

TEST(CompleteLevelScreen, EveryLabelRendersFromTheFont) {
    FlagRun run("cl-glyphs", true);
    engine::TextRaster::SetFontPath(BALLMAZE_FONT_PATH);
    run.Complete(95, 95, 1);
    auto texts = run.screen().GetNode()->GetComponentsInChildren<engine::Text>(true);
    ASSERT_GT(texts.size(), 20u);
    for (engine::Text* t : texts) {
        std::vector<uint32_t> missing;
        EXPECT_TRUE(engine::TextRaster::Covers(t->GetText(), &missing)) << t->GetNode()->Name() << ": " << t->GetText();
    }
    engine::TextRaster::Shutdown();  // the cached font, for the leak checker
}

TEST(CompleteLevelScreen, TheBottomButtonsStayAboveABannerInTheirOrder) {
    for (bool android : {false, true}) {
        SCOPED_TRACE(android ? "android" : "desktop");
        FlagRun run(android ? "complete-banner" : "complete-plain", true, nullptr, android);
        run.kit->SetReady(true);
        run.Complete(95, 95, 2);
        run.Seconds(6);
        CompleteLevelScreen& s = run.screen();
        ASSERT_TRUE(s.NoThanksBtn->ActiveSelf());
        ASSERT_NEAR(s.NoThanksBtn->LocalScale().x, 1.0f, 1e-3f) << "the decline still zooming in";
        float scale = s.GetNode()->GetComponentInParent<engine::Canvas>()->ScaleFactor();
        auto rectOf = [](engine::Node* n) { return n->GetComponent<engine::RectTransform>()->ScreenRect(); };
        engine::UiRect decline = rectOf(s.NoThanksBtn), offer = rectOf(s.CoinsRVBtn);
        engine::UiRect board = rectOf(run.board().GetNode());
        const float strip = BackgroundController::kStripHeight * scale;
        if (android)
            EXPECT_GT(decline.min.y, strip);
        else
            EXPECT_LT(decline.min.y, strip) << "moved without a banner";
        // Decline under the offer, the offer under the leader board, none overlapping.
        EXPECT_LE(decline.Max().y, offer.min.y + 20 * scale);  // the decline is a clear button
        EXPECT_LE(offer.Max().y, board.min.y);
    }
}
