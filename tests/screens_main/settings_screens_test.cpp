// The settings, no-gems and user-info overlays on the real stages, and the font check of every
// label the four screens of this folder carry.
#include "screens_fixture.h"

#include <functional>

#include "engine/render/text_raster.h"
#include "game/base/audio_manager.h"
#include "game/base/haptic_manager.h"

// Starts from switches stored as off, then taps each one and checks three things together: the
// manager's flag, the stored value and which of the two buttons is up. The sound goes on and off
// again while vibration only goes on, so the reopened dialog has to show two different states.
TEST(SettingsScreen, SwitchesShowTheStoredStateAndOneTapFlipsAndStoresIt) {
    std::string db = FlowTempDir("screens-switches") + "/progress.db";
    {
        // This Storage lives only in the inner block, so it is gone before the run opens the same
        // file.
        engine::Storage s;
        s.Open(db);
        s.Keys().SetInt("sounds_enable", 0);
        s.Keys().SetInt("haptic_enable", 0);
        s.Keys().Save();
    }
    // Passing the flags as the second argument picks the constructor that opens this very path;
    // the one taking a name would open a data file of its own and miss the zeros stored above.
    ScreensRun run(db, ABTestFlags{});
    SettingsScreen& st = *run.gm().settingsScreen;
    // Proves that the stored 0 was read at boot. Were the sound on here, the tap on UnmuteBtn
    // below would prove nothing.
    ASSERT_FALSE(AudioManager::instance(run.world)->isSoundsPlay);
    ASSERT_TRUE(run.Tap(&run.main(), "SettingBtn"));
    ASSERT_TRUE(run.Shown(&st));
    // The two pairs are named differently: UnmuteBtn, up while the sound is off, names what a tap
    // does, whereas VibrationOffBtn, up while vibration is off, names the present state. A tap on
    // either one switches its feature on.
    EXPECT_TRUE(run.Shown(st.UnmuteBtn));
    EXPECT_FALSE(run.Shown(st.MuteBtn));
    EXPECT_TRUE(run.Shown(st.VibrationOffBtn));
    EXPECT_FALSE(run.Shown(st.VibrationOnBtn));

    ASSERT_TRUE(run.Tap(&st, "UnmuteBtn"));
    EXPECT_TRUE(AudioManager::instance(run.world)->isSoundsPlay);
    EXPECT_EQ(GameStorage::Keys().GetInt("sounds_enable"), 1);
    EXPECT_TRUE(run.Shown(st.MuteBtn));
    EXPECT_FALSE(run.Shown(st.UnmuteBtn));

    ASSERT_TRUE(run.Tap(&st, "VibrationOffBtn"));
    EXPECT_TRUE(HapticManager::instance(run.world)->isHapticPlay);
    EXPECT_EQ(GameStorage::Keys().GetInt("haptic_enable"), 1);
    EXPECT_TRUE(run.Shown(st.VibrationOnBtn));
    EXPECT_FALSE(run.Shown(st.VibrationOffBtn));

    // And back: the stored switch follows every tap.
    ASSERT_TRUE(run.Tap(&st, "MuteBtn"));
    EXPECT_FALSE(AudioManager::instance(run.world)->isSoundsPlay);
    EXPECT_EQ(GameStorage::Keys().GetInt("sounds_enable"), 0);
    EXPECT_TRUE(run.Shown(st.UnmuteBtn));

    // Reopened, it shows the state as it is now.
    ASSERT_TRUE(run.Tap(&st, "CloseBtn"));
    EXPECT_FALSE(run.Shown(&st));
    ASSERT_TRUE(run.Tap(&run.main(), "SettingBtn"));
    EXPECT_TRUE(run.Shown(st.UnmuteBtn));
    EXPECT_TRUE(run.Shown(st.VibrationOnBtn));
}

// Measures every turn against one rotation taken while the dialog is open, so a drag swallowed by
// the dialog and a drag replayed after closing would both show up in the same angle.
TEST(SettingsScreen, TheMazeDoesNotTurnWhileItIsOpenAndTurnsAgainAfterClosing) {
    ScreensRun run("drag", false);
    run.gm().StartPlay();
    run.Seconds(0.6);
    SettingsScreen& st = *run.gm().settingsScreen;
    // Activating the node is enough to disable the maze's controller; no tap on SettingBtn is
    // needed.
    st.GetNode()->SetActive(true);
    EXPECT_FALSE(run.level()->Controller->Enabled());
    engine::Quat start = run.level()->Controller->Target->LocalRotation();
    // Moves the finger from -30 to +30 degrees in 8 steps of 7.5, then waits a second, so even a
    // slow damped turn would have shown by the next check.
    run.DragAroundMaze(60);
    EXPECT_LT(run.TurnSince(start), 0.01f);

    st.CloseBtnClick();
    EXPECT_FALSE(run.Shown(&st));
    EXPECT_TRUE(run.level()->Controller->Enabled());
    run.Seconds(0.5);
    EXPECT_LT(run.TurnSince(start), 0.01f);  // nothing was piled up behind the dialog
    run.DragAroundMaze(60);
    // Only a lower bound far below the 60 degrees dragged: the test asks that the maze turns
    // again, not how far it follows the finger.
    EXPECT_GT(run.TurnSince(start), 5.0f);
}

// Needs the Android platform, since run.sim stays null on the other one.
TEST(SettingsScreen, PolicyButtonsLogAndAskTheHost) {
    struct Case {
        const char* button;
        const char* line;
        const char* hostMethod;  // null: nothing is asked of the host
    };
    const Case cases[] = {{"PS", "展示1", nullptr}, {"PP", "展示2", "showProtocol"}, {"TOU", "展示3", "showUser"}};
    ScreensRun run("policies", true);
    SettingsScreen& st = *run.gm().settingsScreen;
    st.GetNode()->SetActive(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Forgets the calls of the case before, so the counts below belong to this button alone.
        // The log is not cleared, but each case has its own line, so one match is still right.
        run.sim->Clear();
        ASSERT_TRUE(run.Tap(&st, c.button));
        EXPECT_EQ(run.Lines(c.line), 1);
        // Both methods are counted for every button, which also catches a wrong page: PP must give
        // showProtocol 1 and showUser 0, PS 0 for both.
        for (const char* m : {"showProtocol", "showUser"})
            EXPECT_EQ(run.sim->CallsOf(m).size(), c.hostMethod && std::string(m) == c.hostMethod ? 1u : 0u) << m;
        // The result is not checked, because PS asks nothing of the host and so leaves no page to
        // close.
        run.sim->Close();  // the host's page goes away again
        run.Seconds(0.2);
    }
    EXPECT_TRUE(run.Shown(&st));
}

TEST(NoGoldScreen, ACompletedVideoCreditsTwoHundredGemsOnceAndCloses) {
    ScreensRun run("nogold-ok", true);
    GameManager& gm = run.gm();
    // A known start makes the sum exact: 50 + 200 = 250, while a double credit would give 450.
    gm.GemCounter = 50;
    NoGoldScreen& ng = *gm.noGoldScreen;
    ng.GetNode()->SetActive(true);
    run.Seconds(0.1);  // the buttons are bound on the screen's first frame
    // Drops whatever the host was asked during boot, so that call 0 below is the one made by this
    // tap.
    run.sim->Clear();
    ASSERT_TRUE(run.Tap(&ng, "adGetBtn"));
    ASSERT_EQ(run.sim->CallsOf("showRwAd").size(), 1u);
    EXPECT_EQ(std::get<std::string>(run.sim->CallsOf("showRwAd")[0].args[0]), "video");
    run.Seconds(1);
    EXPECT_EQ(gm.GemCounter, 50);  // nothing before the video ends
    EXPECT_TRUE(run.Shown(&ng));
    run.Seconds(2.2);
    // Comes 3.2 s after the tap and must succeed; the credit is looked for only after it.
    ASSERT_TRUE(run.sim->Close());
    run.Seconds(0.2);
    EXPECT_EQ(gm.GemCounter, 250);
    EXPECT_FALSE(run.Shown(&ng));
    // Leaves time for a late second callback to credit again.
    run.Seconds(2);
    EXPECT_EQ(gm.GemCounter, 250);
}

// Each pass boots a fresh game whose host answers showRwAd with a single scripted message, either
// the close or the error callback, and no reward message. The callback's name also goes into the
// data folder's name, which keeps the two passes apart.
TEST(NoGoldScreen, AVideoClosedOrFailedCreditsNothingAndTheScreenStays) {
    const std::vector<SimulatedAndroidHost::Reply> closed{{"AdCloseCallback", ""}}, failed{{"AdErrorCallback", ""}};
    for (const auto& replies : {closed, failed}) {
        SCOPED_TRACE(replies[0].method);
        ScreensRun run("nogold-" + replies[0].method, true);
        run.sim->AnswerWithMessages("showRwAd", replies);
        NoGoldScreen& ng = *run.gm().noGoldScreen;
        ng.GetNode()->SetActive(true);
        run.Seconds(0.1);
        // The count is read, not set, as only a change would matter here.
        const int before = run.gm().GemCounter;
        ASSERT_TRUE(run.Tap(&ng, "adGetBtn"));
        run.Seconds(1);
        EXPECT_EQ(run.gm().GemCounter, before);
        EXPECT_TRUE(run.Shown(&ng));
        // The close button still works.
        ASSERT_TRUE(run.Tap(&ng, "adCloseBtn"));
        EXPECT_FALSE(run.Shown(&ng));
    }
}

TEST(UserInfoScreen, ShowsTheVersionWhatIsKeptWhereAndHowToStartOverAndCloses) {
    ScreensRun run("userinfo", false);
    UserInfoScreen& ui = *run.gm().userInfoScreen;
    ASSERT_TRUE(run.Tap(&run.main(), "UserInfoBtn"));
    ASSERT_TRUE(run.Shown(&ui));
    std::string text = ui.BodyText->GetText();
    EXPECT_NE(text.find(BALLMAZE_VERSION), std::string::npos) << text;
    // Levels, gems, skins and settings: the page has to name each kind of data that is kept.
    for (const char* kept : {"关卡", "宝石", "皮肤", "设置"}) EXPECT_NE(text.find(kept), std::string::npos) << kept;
    EXPECT_NE(text.find("从头开始"), std::string::npos) << text;
    // A player's page: no command-line flags, and the path only in its own small print.
    EXPECT_EQ(text.find("--"), std::string::npos) << text;
    EXPECT_EQ(text.find(run.storage.Path()), std::string::npos) << text;
    // An ASSERT, since the next line dereferences the pointer.
    ASSERT_NE(ui.PathText, nullptr);
    EXPECT_LT(ui.PathText->FontSize(), ui.BodyText->FontSize());
    // The path may be broken over lines, never shortened.
    std::string joined;
    // Takes the line breaks out again, so a path split over several lines can be found as one
    // piece; other words around it do no harm.
    for (char ch : ui.PathText->GetText())
        if (ch != '\n') joined += ch;
    EXPECT_NE(joined.find(run.storage.Path()), std::string::npos) << ui.PathText->GetText();
    run.Seconds(0.1);
    ASSERT_TRUE(run.Tap(&ui, "exitBtn"));
    EXPECT_FALSE(run.Shown(&ui));
}

// Calls the static text builders on a bare world with only the storage installed, without booting
// any stage. The in-memory text must not claim that progress is saved somewhere, and there is no
// path to show.
TEST(UserInfoScreen, AStoreInMemoryIsToldAsSuch) {
    // Declared before the world and therefore destroyed after it, so the installed pointer stays
    // valid for the world's whole life.
    engine::Storage memory;
    memory.OpenInMemory();
    engine::World world;
    GameStorage::Install(world, &memory);
    std::string text = UserInfoScreen::InfoText(world);
    EXPECT_NE(text.find("内存"), std::string::npos) << text;
    EXPECT_EQ(text.find("进度保存在"), std::string::npos) << text;
    EXPECT_EQ(UserInfoScreen::PathInfo(world), "");
    engine::TextRaster::SetFontPath(BALLMAZE_FONT_PATH);
    EXPECT_TRUE(engine::TextRaster::Covers(text)) << text;
    engine::TextRaster::Shutdown();
}

TEST(ScreensText, TheFontCoversEveryLabelOfTheseScreens) {
    ScreensRun run("glyphs", false);
    engine::TextRaster::SetFontPath(BALLMAZE_FONT_PATH);
    GameManager& gm = run.gm();
    gm.userInfoScreen->GetNode()->SetActive(true);  // fills its page
    int labels = 0;
    // The element type is spelled out because the four screens are pointers to different classes,
    // from which a plain braced list could not deduce a common type.
    for (engine::Component* screen : std::initializer_list<engine::Component*>{
             gm.mainScreen, gm.settingsScreen, gm.noGoldScreen, gm.userInfoScreen}) {
        for (engine::Text* t : screen->GetNode()->GetComponentsInChildren<engine::Text>(true)) {
            // Fresh for each label, so the number in the failure message counts that label's
            // glyphs only.
            std::vector<uint32_t> missing;
            EXPECT_TRUE(engine::TextRaster::Covers(t->GetText(), &missing))
                << t->GetNode()->Name() << ": \"" << t->GetText() << "\" lacks " << missing.size() << " glyphs";
            ++labels;
        }
    }
    // Without a minimum the test would pass even if the search found no labels at all.
    EXPECT_GT(labels, 20);
    engine::TextRaster::Shutdown();
}
