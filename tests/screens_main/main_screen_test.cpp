// The main screen on the real stages: play taps, the ball-buff offer and its lock, the counter,
// re-entry after a close, the delayed interstitials of its buttons and its first-frame bindings.
#include "screens_fixture.h"

#include <functional>
#include <set>

#include "engine/render/mesh.h"
#include "engine/render/render_components.h"
#include "game/balls/counter_bg.h"
#include "game/level/level.h"
#include "game/level/level_builder.h"
#include "game/level/level_loader.h"
#include "game/level/level_manager.h"
#include "game/level/level_template.h"

#include "game/ui/background_controller.h"
#include "game/ui/ui_utils.h"
#include "storage/storage_test_support.h"

namespace {

int BallsInLevel(ScreensRun& run) { return run.level() ? run.level()->TotalCount : 0; }

} // namespace

TEST(MainScreen, TappingPlayTwiceStartsOnceAndTheScreenLeavesAfterItsCloseAnimation) {
    ScreensRun run("play", false);
    ASSERT_TRUE(run.Shown(&run.main()));
    ASSERT_TRUE(run.Tap(&run.main(), "PlayArea"));
    EXPECT_TRUE(run.gm().GameStarted);
    EXPECT_TRUE(run.main().shopBtnLock && run.main().settingsBtnLock && run.main().oneBallBuffStarsBtnLock);
    EXPECT_TRUE(run.level()->Controller->GetNode()->ActiveInTree());
    ASSERT_TRUE(run.Tap(&run.main(), "PlayArea"));  // still up while it animates: finds the game started
    EXPECT_EQ(run.kit->events.size(), 1u);          // one MissionStarted
    EXPECT_EQ(run.kit->events[0].name, "MissionStarted");
    // The game screen follows only once the closing animation has played.
    run.Seconds(0.4);
    EXPECT_TRUE(run.Shown(&run.main()));
    EXPECT_FALSE(run.Shown(run.gm().gameScreen));
    run.Seconds(0.2);
    EXPECT_FALSE(run.Shown(&run.main()));
    EXPECT_TRUE(run.Shown(run.gm().gameScreen));
    EXPECT_FALSE(run.gm().Tutorial->ActiveSelf());
}

TEST(MainScreen, ControlsAboveThePlayAreaTakeTheirOwnTapsAndAnyOtherSpotStartsPlay) {
    struct Case {
        const char* node;
        bool control;  // false: a label over the play area (the start hint, the tagline above it)
        std::function<engine::Component*(GameManager&)> opens;
    };
    const Case cases[] = {
        {"SettingBtn", true, [](GameManager& gm) { return gm.settingsScreen; }},
        {"ShopBtn", true, [](GameManager& gm) { return gm.shopScreen; }},
        {"UserInfoBtn", true, [](GameManager& gm) { return gm.userInfoScreen; }},
        {"PlayHint", false, [](GameManager& gm) { return gm.gameScreen; }},
        {"Tagline", false, [](GameManager& gm) { return gm.gameScreen; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        ScreensRun run(std::string("route-") + c.node, false);
        engine::Node* target = run.Find(&run.main(), c.node);
        ASSERT_NE(target, nullptr);
        engine::Vec2 p = target->GetComponent<engine::RectTransform>()->ScreenRect().Center();
        auto* f = run.world.GetSystem<engine::Finger>();
        f->PointerDown(p);
        run.world.RunFrames(1);
        f->PointerUp(p);
        run.Seconds(0.6);
        EXPECT_EQ(run.gm().GameStarted, !c.control);
        EXPECT_TRUE(run.Shown(c.opens(run.gm())));
    }
}

TEST(MainScreen, ADragRightAfterThePlayTapTurnsTheMazeWhileTheScreenFadesOut) {
    ScreensRun run("dragclose", false);
    engine::Quat start = run.level()->Controller->Target->LocalRotation();
    run.DragAroundMaze(60);  // before play the play area takes every press
    EXPECT_TRUE(run.gm().GameStarted);
    EXPECT_LT(run.TurnSince(start), 0.01f);
    run.gm().RestartGame();
    run.world.RunFrames(1);  // the new maze takes its pivot on the screen
    ASSERT_TRUE(run.Shown(&run.main()));
    ASSERT_TRUE(run.Tap(&run.main(), "PlayArea"));
    ASSERT_TRUE(run.Shown(&run.main()));  // still closing
    start = run.level()->Controller->Target->LocalRotation();
    run.DragAroundMaze(60);
    EXPECT_GT(run.TurnSince(start), 5.0f);
}

TEST(MainScreen, TheOfferFollowsReadinessWithOneImpressionPerReadyStretch) {
    ScreensRun run("ready", false, WithRV());
    MainScreen& ms = run.main();
    const std::string at = MainScreen::kPlacement;
    EXPECT_FALSE(run.Shown(ms.BallBuff));  // no video at activation: no offer
    EXPECT_FALSE(run.Shown(ms.NotAvailableBallBuffBtn));
    EXPECT_EQ(run.Events("rvImpression", at), 0);
    run.kit->SetReady(true);
    EXPECT_TRUE(run.Shown(ms.BallBuff));
    EXPECT_EQ(run.Events("rvImpression", at), 1);
    run.kit->SetReady(true);  // the same stretch of readiness
    EXPECT_EQ(run.Events("rvImpression", at), 1);
    run.kit->SetReady(false);
    EXPECT_FALSE(run.Shown(ms.BallBuff));
    EXPECT_FALSE(run.Shown(ms.NotAvailableBallBuffBtn));
    run.kit->SetReady(true);
    EXPECT_EQ(run.Events("rvImpression", at), 2);
    // The offer pulses between 1 and 1.1.
    run.Seconds(0.5);
    EXPECT_GT(ms.BallBuff->LocalScale().x, 1.01f);
    EXPECT_LT(ms.BallBuff->LocalScale().x, 1.1f);
}

TEST(MainScreen, ABallBuffVideoAddsBallsOnlyWithRewardAndTheOfferIsGoneForTheVisit) {
    struct Case {
        bool reward;
        int extraBalls;
        int watched;
    };
    for (const Case& c : {Case{true, LevelManager::kBallBuffCount, 1}, Case{false, 0, 0}}) {
        SCOPED_TRACE(c.reward ? "rewarded" : "closed early");
        ScreensRun run(c.reward ? "buff-reward" : "buff-none", false, WithRV());
        MainScreen& ms = run.main();
        const std::string at = MainScreen::kPlacement;
        run.kit->reward = c.reward;
        run.kit->SetReady(true);
        run.Seconds(1);
        const int before = BallsInLevel(run);
        ASSERT_TRUE(run.Tap(&ms, "BallBuff"));
        EXPECT_EQ(run.kit->shows, std::vector<std::string>{at});
        EXPECT_EQ(run.Events("rvClicked", at), 1);
        run.Seconds(1.5);  // the buff drops its balls after half a second
        EXPECT_EQ(BallsInLevel(run) - before, c.extraBalls);
        EXPECT_EQ(run.Events("rvWatched", at), c.watched);
        // Readiness coming and going does not bring the offer back on this visit.
        run.kit->SetReady(false);
        run.kit->SetReady(true);
        EXPECT_FALSE(run.Shown(ms.BallBuff));
        EXPECT_EQ(run.Events("rvImpression", at), 1);
        ms.BallBuffOnClick();  // locked
        EXPECT_EQ(run.kit->shows.size(), 1u);
        // A new visit to the main screen offers it again.
        run.gm().StartPlay();
        run.Seconds(0.6);
        run.gm().RestartGame();
        EXPECT_TRUE(run.Shown(ms.BallBuff));
    }
}

TEST(MainScreen, NoOfferAndNoOfferEventsWithoutAVideoOrWithTheOfferSwitchedOff) {
    struct Case {
        const char* name;
        bool hasNoRV;
        bool scriptedKit;
        bool kitReady;
    };
    const Case cases[] = {
        {"inactive kit", false, false, false},
        {"never ready", false, true, false},
        {"shipped flags", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ABTestFlags flags;
        flags.hasNoRV = c.hasNoRV;
        ScreensRun run(std::string("nooffer-") + (c.scriptedKit ? "s" : "i") + (c.hasNoRV ? "1" : "0"), false, flags,
                       c.scriptedKit);
        if (run.kit) run.kit->SetReady(c.kitReady);
        run.Seconds(1);
        EXPECT_FALSE(run.Shown(run.main().BallBuff));
        EXPECT_FALSE(run.Shown(run.main().NotAvailableBallBuffBtn));
        if (run.kit) {
            EXPECT_EQ(run.Events("rvImpression", MainScreen::kPlacement), 0);
            EXPECT_EQ(run.Events("rvClicked", MainScreen::kPlacement), 0);
        }
        if (c.hasNoRV) {
            EXPECT_EQ(PublisherKit::Current().ReadyHandlerCount(), 0u);  // not even listening
        }
    }
}

TEST(MainScreen, TheCounterShowsTheShortGemCountAfterTheShopCloses) {
    ScreensRun run("counter", false);
    EXPECT_EQ(run.main().GemsCounterText->GetText(), UIUtils::ToSI(run.gm().GemCounter));
    ASSERT_TRUE(run.Tap(&run.main(), "ShopBtn"));
    ASSERT_TRUE(run.Shown(run.gm().shopScreen));
    run.Seconds(0.5);
    run.gm().GemCollect(12345);
    ASSERT_TRUE(run.Tap(run.gm().shopScreen, "CloseBtn"));
    run.Seconds(0.1);
    EXPECT_FALSE(run.Shown(run.gm().shopScreen));
    EXPECT_EQ(run.main().GemsCounterText->GetText(), UIUtils::ToSI(run.gm().GemCounter));
    EXPECT_EQ(run.main().GemsCounterText->GetText(), "12.3K");
}

TEST(MainScreen, ComingBackAfterACloseRestoresPlacesColoursAndTheTitle) {
    ScreensRun run("reentry", false);
    MainScreen& ms = run.main();
    auto anchored = [](engine::Node* n) { return n->GetComponent<engine::RectTransform>()->AnchoredPosition(); };
    auto* titleText = ms.GameTitle->GetComponent<engine::Text>();
    auto* tagline = run.Find(&ms, "Tagline")->GetComponent<engine::Text>();
    const engine::Color taglineColor = tagline->GetColor();
    // Captured from the design: the title in gold, the counter white.
    EXPECT_EQ(ms.defaultGameTitleColor, titleText->GetColor());
    EXPECT_EQ(ms.defaultGameCounterText, ms.GemsCounterText->GetColor());
    EXPECT_EQ(anchored(ms.GameTitle), ms.defaultGameTitlePos);

    run.gm().StartPlay();
    run.Seconds(0.3);  // half way: things have moved and faded
    EXPECT_NE(anchored(ms.ShopBtn), ms.defaultShopBtnPos);
    EXPECT_NE(anchored(ms.yszcBtn->GetNode()), ms.defaultYszcPos);
    EXPECT_LT(titleText->GetColor().a, 1.0f);
    run.Seconds(0.3);
    ASSERT_FALSE(run.Shown(&ms));
    EXPECT_LT(ms.GameTitle->LocalScale().x, 0.01f);

    run.gm().RestartGame();
    ASSERT_TRUE(run.Shown(&ms));
    EXPECT_EQ(anchored(ms.GameTitle), ms.defaultGameTitlePos);
    EXPECT_EQ(titleText->GetColor(), ms.defaultGameTitleColor);
    EXPECT_EQ(tagline->GetColor(), taglineColor);
    EXPECT_EQ(ms.GameTitle->LocalScale().x, 1.0f);
    run.Seconds(0.6);  // the entrance: the shop and privacy buttons slide back to their places
    EXPECT_EQ(anchored(ms.ShopBtn), ms.defaultShopBtnPos);
    EXPECT_EQ(anchored(ms.yszcBtn->GetNode()), ms.defaultYszcPos);
    EXPECT_EQ(ms.GemsCounterText->GetColor(), ms.defaultGameCounterText);
    EXPECT_EQ(ms.GemsCounterImg->GetColor(), (engine::Color{1, 1, 1, 1}));
    EXPECT_NEAR(ms.SettingBtn->LocalScale().x, 1.0f, 1e-4f);
    EXPECT_NEAR(ms.UserInfoBtn->GetNode()->LocalScale().x, 1.0f, 1e-4f);
}

TEST(MainScreen, SettingsAndShopButtonsScheduleOneInterstitialASecondLater) {
    struct Case {
        const char* button;
        const char* position;
        const char* line;
        bool mazeStopped;
    };
    const Case cases[] = {
        {"SettingBtn", "game_sz", "延迟一秒弹设置插屏", true},
        {"ShopBtn", "game_sd", "延迟一秒弹商店插屏", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ScreensRun run(std::string("intad-") + c.position, true);
        run.sim->Clear();
        ASSERT_TRUE(run.Tap(&run.main(), c.button));
        EXPECT_EQ(run.level()->Controller->Enabled(), !c.mazeStopped);
        run.Seconds(0.9);
        EXPECT_EQ(run.IntAds(c.position), 0);
        EXPECT_EQ(run.Lines(c.line), 0);
        run.Seconds(0.2);
        EXPECT_EQ(run.IntAds(c.position), 1);
        EXPECT_EQ(run.Lines(c.line), 1);
        run.Seconds(3);
        EXPECT_EQ(run.IntAds(c.position), 1);
    }
}

TEST(MainScreen, FirstFrameBindingsOpenTheUserPageAndThePrivacyPolicy) {
    ScreensRun run("bindings", true);
    ASSERT_TRUE(run.Tap(&run.main(), "UserInfoBtn"));
    EXPECT_TRUE(run.Shown(run.gm().userInfoScreen));
    run.sim->Clear();
    ASSERT_TRUE(run.Tap(&run.main(), "yszcBtn"));
    EXPECT_EQ(run.sim->CallsOf("showProtocol").size(), 1u);
    // The first-frame statistics event, once for this run.
    EXPECT_EQ(run.Lines("埋点:打点人数:new02_"), 1);
}

TEST(MainScreen, AShopClosedDuringTheEntranceBringsTheScreenBackWhole) {
    ScreensRun run("shop-early", false);
    MainScreen& ms = run.main();
    auto anchored = [](engine::Node* n) { return n->GetComponent<engine::RectTransform>()->AnchoredPosition(); };
    run.gm().StartPlay();
    run.Seconds(0.6);
    run.gm().RestartGame();  // the main screen comes back with a fresh entrance
    run.Seconds(0.1);        // the shop button is still sliding in
    ASSERT_NE(anchored(ms.ShopBtn), ms.defaultShopBtnPos);
    ASSERT_TRUE(run.Tap(&ms, "ShopBtn"));
    ASSERT_TRUE(run.Tap(run.gm().shopScreen, "CloseBtn"));  // the reset stops every tween
    run.Seconds(0.6);
    ASSERT_TRUE(run.Shown(&ms));
    EXPECT_EQ(anchored(ms.ShopBtn), ms.defaultShopBtnPos);
    EXPECT_NEAR(ms.SettingBtn->LocalScale().x, 1.0f, 1e-4f);
    EXPECT_NEAR(ms.UserInfoBtn->GetNode()->LocalScale().x, 1.0f, 1e-4f);
}

TEST(MainScreen, SaysInOneLineWhenProgressCannotBeSavedAndWhy) {
    engine::World world;  // a fresh one speaks Chinese
    struct Case {
        const char* problem;
        const char* why;
    };
    const Case cases[] = {
        {"", ""},
        {"unable to open database file", "存档文件夹不可写"},
        {"attempt to write a readonly database", "存档文件夹不可写"},
        {"database or disk is full", "磁盘已满"},
        {"disk I/O error", "存档文件无法写入"},
    };
    for (const Case& c : cases) {
        const std::string text = SaveNoticeText(world, c.problem);
        if (!*c.problem) EXPECT_TRUE(text.empty());
        else EXPECT_NE(text.find(c.why), std::string::npos) << c.problem << ": " << text;
    }

    // On the real screen: a data folder that takes no new files.
    const std::string dir = FlowTempDir("screens-readonly-dir");
    {
        engine::Storage s;
        s.Open(dir + "/progress.db");
        s.Keys().SetInt("current_level", 4);
    }
    storage_test::LockedDir lock(dir);
    if (!lock.Locked()) GTEST_SKIP() << "cannot make a folder refuse new files here";
    ScreensRun run(dir + "/progress.db", ABTestFlags{});
    EXPECT_EQ(run.storage.Status(), engine::OpenStatus::ReadOnly);
    EXPECT_EQ(run.gm().CurrentLevel, 4) << "the stored progress is played";
    engine::Text* notice = run.main().SaveNotice;
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->GetNode()->ActiveSelf());
    EXPECT_NE(notice->GetText().find("存档文件夹不可写"), std::string::npos) << notice->GetText();
}

TEST(MainScreen, AGemCountOfAnyLengthStaysClearOfTheTitleAndTheCornerButtons) {
    ScreensRun run("counter-clear", false);
    run.Seconds(1.5);  // the entrance done: everything in its resting place
    MainScreen& ms = run.main();
    engine::Canvas* canvas = ms.GetNode()->GetComponentInParent<engine::Canvas>();
    ASSERT_NE(canvas, nullptr);
    const float scale = canvas->ScaleFactor();
    // The box the text's glyphs (and outline) cover in its rect, in screen pixels.
    auto inked = [&](engine::Text* t, float outline) {
        engine::UiRect r = t->GetNode()->GetComponent<engine::RectTransform>()->ScreenRect();
        engine::Vec2 size = (t->PreferredSize(scale) + engine::Vec2(2 * outline, 2 * outline)) * scale;
        float x = t->Alignment() == engine::TextAlign::MiddleRight ? r.Max().x - size.x
                                                                   : r.min.x + (r.size.x - size.x) / 2;
        return engine::UiRect{{x, r.min.y + (r.size.y - size.y) / 2}, size};
    };
    auto apart = [](const engine::UiRect& a, const engine::UiRect& b) {
        return a.Max().x <= b.min.x || b.Max().x <= a.min.x || a.Max().y <= b.min.y || b.Max().y <= a.min.y;
    };
    auto rectOf = [](engine::Node* n) { return n->GetComponent<engine::RectTransform>()->ScreenRect(); };
    engine::Text* titleText = ms.GameTitle->GetComponent<engine::Text>();
    engine::UiRect title = inked(titleText, titleText->OutlineWidth());
    ASSERT_GT(title.size.x, 0) << "no font to measure with";
    for (const char* shown : {"0", "123", "123.4K", "999.9K", "12345.6M"}) {
        ms.GemsCounterText->SetText(shown);
        engine::UiRect count = inked(ms.GemsCounterText, ms.GemsCounterText->OutlineWidth());
        EXPECT_TRUE(apart(count, title)) << shown << " touches the title";
        EXPECT_TRUE(apart(count, rectOf(ms.SettingBtn))) << shown << " touches the settings button";
        EXPECT_TRUE(apart(count, rectOf(ms.GemsCounterImg->GetNode()))) << shown << " runs into its icon";
    }
}

namespace {
// Where a shipped template shows on the main screen (main camera, screen pixels, y up): the top
// of its maze's walls at rest, the lowest reach of its bars, gates and chains with their labels,
// and its bucket's rim and floor.
struct Rows {
    float bottom, top;
};
struct Framed {
    std::string name;
    bool boss = false;
    float mazeTop = 0;
    std::vector<Rows> pieces;  // each bar, gate and chain with its label (a chain's counter plate)
    float bucketRim = 0, bucketFloor = 0;
    // Screen boxes (pixels, y up) of the bucket's walls and floor, front and back faces together,
    // and of the counter's plate showing a long count; the stand picture's lowest screen row.
    std::vector<engine::UiRect> bucketParts;
    engine::UiRect counter;
    bool hasStand = false;
    float standBottom = 0;
};

engine::UiRect Union(const engine::UiRect& a, const engine::UiRect& b) {
    const engine::Vec2 lo = glm::min(a.min, b.min), hi = glm::max(a.Max(), b.Max());
    return {lo, hi - lo};
}
engine::UiRect BoxOnScreen(const engine::CameraView& view, engine::Node* n, engine::Vec2 lo, engine::Vec2 hi, float depth) {
    engine::UiRect r{{1e9f, 1e9f}, {0, 0}};
    bool first = true;
    for (float x : {lo.x, hi.x})
        for (float y : {lo.y, hi.y})
            for (float z : {-depth, depth}) {
                const engine::Vec3 p = view.WorldToScreen(n->TransformPoint({x, y, z}));
                const engine::UiRect one{{p.x, p.y}, {0, 0}};
                r = first ? one : Union(r, one);
                first = false;
            }
    return r;
}

// Puts every shipped template in turn on the main screen, as the level sheet does, and hands
// each one's picture to `look`; afterwards the player's lists are back.
int EachShippedTemplateOnTheMainScreen(ScreensRun& run, const std::function<void(const Framed&)>& look) {
    const LevelLibrary& lib = LevelLibrary::Get();
    LevelManager* lm = LevelManager::instance(run.world);
    std::set<std::string> done;
    for (const std::string& list : LevelLibrary::ListNames())
        for (const LevelTemplate* t : lib.List(list)) {
            if (!done.insert(t->name).second) continue;
            const bool boss = list == "BossLevelTemplates";
            LevelManager::TemplateList one{t};
            lm->StartLevelTemplates = lm->StartLevelTemplatesWithoutObstacles = lm->LevelTemplates = one;
            lm->LevelMixedTemplates = lm->LevelTemplatesWithoutObstacles = lm->BossLevelTemplates = one;
            run.gm().CurrentLevel = boss ? 11 : 1;  // the shipped flags: a boss every eleventh level
            run.gm().Reset();
            run.Seconds(1.5);  // the entrance done
            auto* layout = run.level()->GetNode()->GetComponent<LevelLayout>();
            engine::Camera* cam = engine::Camera::Main(run.world);
            if (!layout || !layout->maze || !layout->bucket || !cam) {
                ADD_FAILURE() << t->name << ": no maze, bucket or camera";
                continue;
            }
            auto screenY = [&](const engine::Vec3& p) { return cam->View().WorldToScreen(p).y; };
            Framed f;
            f.name = t->name;
            f.boss = lm->isBossLevel;
            EXPECT_EQ(f.boss, boss) << t->name;
            f.mazeTop = -1e9f;
            for (const WallShape& w : t->maze.walls)
                for (const engine::Vec2& p : WallOutline(w))
                    f.mazeTop = std::max(f.mazeTop, screenY(layout->maze->TransformPoint({p.x, p.y, 0})));
            auto reach = [&](engine::Node* piece, float halfHeight) {
                Rows r{screenY(piece->TransformPoint({0, -halfHeight, 0})), screenY(piece->TransformPoint({0, halfHeight, 0}))};
                // Its label, and a chain's counter plate (1.3 times the type's height).
                for (engine::WorldText* text : piece->GetComponentsInChildren<engine::WorldText>()) {
                    const engine::Vec3 at = text->GetNode()->Position(), half(0, text->Size() * 0.65f, 0);
                    r.bottom = std::min(r.bottom, screenY(at - half));
                    r.top = std::max(r.top, screenY(at + half));
                }
                f.pieces.push_back(r);
            };
            for (size_t i = 0; i < layout->multiplicators.size(); ++i)
                reach(layout->multiplicators[i], t->multiplicators[i].box.size.y / 2);
            for (size_t i = 0; i < layout->divideGates.size(); ++i)
                reach(layout->divideGates[i], t->divideGates[i].box.size.y / 2);
            for (size_t i = 0; i < layout->subGates.size(); ++i) reach(layout->subGates[i], t->subGates[i].box.size.y / 2);
            for (size_t i = 0; i < layout->chains.size(); ++i) reach(layout->chains[i], t->chains[i].box.size.y / 2);
            f.bucketFloor = screenY(layout->bucket->Position());
            f.bucketRim = screenY(layout->bucket->TransformPoint({0, t->bucket.size.y, 0}));
            const engine::CameraView view = cam->View();
            const BucketTemplate& b = t->bucket;
            const float hw = b.size.x / 2;
            f.bucketParts = {BoxOnScreen(view, layout->bucket, {-hw, 0}, {-hw + b.wall, b.size.y}, 0.4f),
                             BoxOnScreen(view, layout->bucket, {hw - b.wall, 0}, {hw, b.size.y}, 0.4f),
                             BoxOnScreen(view, layout->bucket, {-hw, 0}, {hw, b.wall}, 0.4f)};
            if (layout->standRenderer && layout->standRenderer->GetMesh()) {
                engine::Vec3 lo, hi;
                layout->standRenderer->GetMesh()->BoundsOf(lo, hi);
                f.hasStand = true;
                f.standBottom = BoxOnScreen(view, layout->standRenderer->GetNode(), {lo.x, lo.y}, {hi.x, hi.y}, hi.z).min.y;
            }
            // The longest count a level shows: more balls than the target fill the bucket.
            Level* lv = run.level();
            const std::string longest = Level::CounterText(std::max(99, 3 * t->CompleteAmount), t->CompleteAmount);
            lv->Counter->SetText(longest);
            lv->counterBG->SetScaleX(Level::CounterPlateScale(longest));
            lv->KeepCounterOnScreen();
            if (auto* sprite = lv->counterBG->Body->GetComponent<engine::SpriteRenderer>())
                f.counter = BoxOnScreen(view, lv->counterBG->Body, -sprite->size / 2.0f, sprite->size / 2.0f, 0);
            look(f);
        }
    lm->UseLibrary(lib);
    return static_cast<int>(done.size());
}

// The box a centred label's glyphs and outline cover, in screen pixels (y up).
engine::UiRect Inked(engine::Text* t, float scale) {
    engine::UiRect r = t->GetNode()->GetComponent<engine::RectTransform>()->ScreenRect();
    const engine::Vec2 size = (t->PreferredSize(scale) + engine::Vec2(2, 2) * t->OutlineWidth()) * scale;
    return {r.min + (r.size - size) / 2.0f, size};
}
bool Apart(const engine::UiRect& a, const engine::UiRect& b) {
    return a.Max().x <= b.min.x || b.Max().x <= a.min.x || a.Max().y <= b.min.y || b.Max().y <= a.min.y;
}

// The rows of screen pixels (y up) a centred label's glyphs and outline cover.
Rows InkRows(engine::Text* t, float scale) {
    engine::UiRect r = t->GetNode()->GetComponent<engine::RectTransform>()->ScreenRect();
    float h = (t->PreferredSize(scale).y + 2 * t->OutlineWidth()) * scale;
    return {r.min.y + (r.size.y - h) / 2, r.min.y + (r.size.y + h) / 2};
}
} // namespace

// Every screen shape the game runs on, with and without a banner.
class MainScreenFit : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(MainScreenFit, TheTitleStaysAboveEveryMazeTheHintsClearOfThePiecesAndTheBucketAndItAllOnScreen) {
    const ShapeCase c = GetParam();
    ScreensRun run("title-over-maze-" + ShapeCaseName(c), c.banner);
    run.UseScreen(c.shape.width, c.shape.height);
    MainScreen& ms = run.main();
    engine::Canvas* canvas = ms.GetNode()->GetComponentInParent<engine::Canvas>();
    ASSERT_NE(canvas, nullptr);
    const float scale = canvas->ScaleFactor();
    engine::Text* title = ms.GameTitle->GetComponent<engine::Text>();
    engine::Text* tagline = run.Find(&ms, "Tagline")->GetComponent<engine::Text>();
    engine::Text* hint = run.Find(&ms, "PlayHint")->GetComponent<engine::Text>();
    ASSERT_NE(ms.BossGoal, nullptr);
    ASSERT_GT(title->PreferredSize(scale).y, 0) << "no font to measure with";
    const float screenH = engine::Camera::ScreenSize(run.world).y, screenW = engine::Camera::ScreenSize(run.world).x;
    // The banner's strip, as the screens draw it.
    const float bottom = BackgroundController::BottomInset(run.world) * scale;
    EXPECT_EQ(bottom > 0, c.banner);
    auto apart = [](const Rows& a, const Rows& b) { return a.top < b.bottom || b.top < a.bottom; };
    int shown = EachShippedTemplateOnTheMainScreen(run, [&](const Framed& f) {
        EXPECT_LT(f.mazeTop, InkRows(title, scale).bottom) << f.name << ": the maze's top reaches into the title";
        EXPECT_GT(f.mazeTop, screenH * 0.5f) << f.name << ": the maze is not in the upper half";
        // The goal line is there on boss levels only, with the depth in it.
        EXPECT_EQ(ms.BossGoal->GetNode()->ActiveSelf(), f.boss) << f.name;
        if (f.boss) {
            EXPECT_NE(ms.BossGoal->GetText().find(std::to_string(ms.BossBucketDepth())), std::string::npos);
        }
        // The tagline stands back where a level's pieces need its rows; the first levels, which
        // teach the game, always have it.
        const bool taglineShown = tagline->GetNode()->ActiveSelf();
        EXPECT_EQ(taglineShown, ms.TaglineHasRoom()) << f.name;
        if (f.name.rfind("start_", 0) == 0) {
            EXPECT_TRUE(taglineShown) << f.name << ": a first level without the tagline";
        }
        std::vector<std::pair<const char*, Rows>> lines{{"start hint", InkRows(hint, scale)}};
        if (taglineShown) lines.push_back({"tagline", InkRows(tagline, scale)});
        if (f.boss) lines.push_back({"boss goal", InkRows(ms.BossGoal, scale)});
        for (const auto& [what, rows] : lines) {
            for (const Rows& piece : f.pieces)
                EXPECT_TRUE(apart(rows, piece)) << f.name << ": the " << what << " runs into a bar, gate or chain";
            // Over a regular level's bucket the lines stand above its floor; the tagline above its rim too.
            if (!f.boss) {
                EXPECT_GT(rows.bottom, f.bucketFloor) << f.name << ": the " << what << " is under the bucket";
            }
        }
        if (!f.boss && taglineShown) {
            EXPECT_GT(InkRows(tagline, scale).bottom, f.bucketRim) << f.name << ": the tagline runs into the bucket";
        }

        // The bucket, its stand and its counter whole on screen and above the banner's strip;
        // the stand's picture goes down to the strip (no sky under the bucket).
        const engine::UiRect screen{{0, bottom}, {screenW, screenH - bottom}};
        auto inside = [&](const engine::UiRect& r) {
            return r.min.x >= screen.min.x - 0.5f && r.Max().x <= screen.Max().x + 0.5f && r.min.y >= screen.min.y - 0.5f &&
                   r.Max().y <= screen.Max().y + 0.5f;
        };
        if (!f.boss) {
            for (const engine::UiRect& part : f.bucketParts)
                EXPECT_TRUE(inside(part)) << f.name << ": the bucket is cut or under the banner (bottom at "
                                          << part.min.y << ", strip to " << bottom << ")";
            EXPECT_TRUE(inside(f.counter)) << f.name << ": the counter is cut (x " << f.counter.min.x << " to "
                                           << f.counter.Max().x << " of " << screenW << ", bottom " << f.counter.min.y << ")";
            if (f.hasStand) {
                EXPECT_LE(f.standBottom, bottom) << f.name << ": sky under the stand";
            }
            // Both lines clear of the bucket's walls (a narrow bucket gets smaller type).
            for (const auto& [what, text] : {std::pair<const char*, engine::Text*>{"start hint", hint}, {"tagline", tagline}}) {
                if (!text->GetNode()->ActiveInTree()) continue;
                const engine::UiRect ink = Inked(text, scale);
                for (size_t i = 0; i < 2; ++i)
                    EXPECT_TRUE(Apart(ink, f.bucketParts[i])) << f.name << ": the " << what << " touches a rim of the bucket";
            }
        }
    });
    EXPECT_EQ(shown, static_cast<int>(LevelLibrary::Get().All().size())) << "a template is in no list";
}

INSTANTIATE_TEST_SUITE_P(Shapes, MainScreenFit, ::testing::ValuesIn(ShapeCases()),
                         [](const auto& p) { return ShapeCaseName(p.param); });
