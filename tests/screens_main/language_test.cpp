// The interface languages: the tables agree, every label fits its box in both languages at every
// screen shape, the settings switch stores and restores the choice, --lang wins for one run.
#include "screens_fixture.h"

#include <set>
#include <sstream>

#include "app/host_overlay.h"
#include "engine/render/text_raster.h"
#include "game/host/android_control.h"
#include "game/screens/complete_level_screen.h"
#include "game/screens/game_screen.h"
#include "game/screens/main_screen.h"

namespace {

// Collects every {...} marker, braces included. A set ignores order and repeats, so "{0} of {1},
// {0}" and "{1}: {0}" compare as equal.
std::set<std::string> Placeholders(const std::string& s) {
    std::set<std::string> out;
    for (size_t at = s.find('{'); at != std::string::npos; at = s.find('{', at + 1))
        out.insert(s.substr(at, s.find('}', at) - at + 1));
    return out;
}

engine::Text* TitleOf(ScreensRun& run) { return run.main().GameTitle->GetComponent<engine::Text>(); }

} // namespace

// Each table is walked in turn against the other, so a key missing from either one is found,
// whichever side lacks it.
TEST(Language, BothTablesHoldTheSameKeysAndPlaceholdersAndTheFontCoversThem) {
    const auto& zh = lang::Table(Language::Zh);
    const auto& en = lang::Table(Language::En);
    // Two empty tables would pass the loops below without a single check.
    ASSERT_FALSE(zh.empty());
    engine::TextRaster::SetFontPath(BALLMAZE_FONT_PATH);
    for (const auto* table : {&zh, &en}) {
        const auto& other = table == &zh ? en : zh;
        for (const auto& [key, text] : *table) {
            auto it = other.find(key);
            // Fatal, because the next line dereferences the iterator.
            ASSERT_NE(it, other.end()) << key << " is in one table only";
            // A translation may move or repeat a placeholder, but not drop one or add one the
            // other language lacks.
            EXPECT_EQ(Placeholders(text), Placeholders(it->second)) << key;
            EXPECT_FALSE(text.empty()) << key;
            EXPECT_TRUE(engine::TextRaster::Covers(text)) << key << ": " << text;
        }
    }
    engine::TextRaster::Shutdown();
    // A key neither table has falls back to itself, so it shows instead of a blank.
    EXPECT_EQ(lang::Text(Language::En, "no.such.key"), "no.such.key");
}

// Every label of every screen, and of the simulated host's pages, in both languages at every shape:
// the rasterised text must lie inside the label's rectangle.
struct FitCase {
    Language language;
    int width, height;
};

class LabelsFit : public ::testing::TestWithParam<FitCase> {};

// The labels are measured in four passes: the screens, the screens again with a long level number,
// then once for each of the two host pages. Each pass adds what it measured to one list, which the
// end of the test uses to prove that the passes were not empty.
TEST_P(LabelsFit, EveryLabelOfEveryScreenFitsItsRectangle) {
    const FitCase c = GetParam();
    engine::TextRaster::SetFontPath(BALLMAZE_FONT_PATH);
    // Language and size go into the folder name, so no two cases share a database.
    ScreensRun run(FlowTempDir(std::string("fit-") + lang::Code(c.language) + "-" + std::to_string(c.width) + "x" +
                               std::to_string(c.height)) +
                       "/progress.db",
                   c.language, true);
    GameManager& gm = run.gm();
    app::BuildHostOverlay(run.world, run.sim);
    // Set before the frames below run, so everything measured afterwards has this case's shape.
    run.world.GetSystem<engine::UiSystem>()->SetScreenSize(c.width, c.height);
    // The texts written from the run's state, at their longest.
    gm.userInfoScreen->GetNode()->SetActive(true);
    gm.mainScreen->SaveNotice->SetText(SaveNoticeText(run.world, "the save folder is read-only"));
    gm.completeLevelScreen->CompleteLevelText->SetText(Tr("complete.title", "1000"));
    run.world.RunFrames(2);

    std::vector<std::string> seen;
    // The fatal assertion inside leaves only this lambda: the test itself goes on with the next
    // pass.
    auto check = [&](const std::string& where) {
        for (engine::Text* t : run.world.FindComponents<engine::Text>(true)) {
            if (t->GetText().empty()) continue;
            auto* rt = t->GetNode()->GetComponent<engine::RectTransform>();
            engine::Canvas* canvas = nullptr;
            // Climbs from the label's own node and stops at the nearest canvas, whose scale is the
            // one that applies.
            for (engine::Node* n = t->GetNode(); n && !canvas; n = n->Parent()) canvas = n->GetComponent<engine::Canvas>();
            // Without a rectangle or a canvas there is no box to compare with. Such labels are not
            // counted as seen either.
            if (!rt || !canvas) continue;
            const float ppu = canvas->ScaleFactor();
            const engine::UiRect r = rt->Rect();
            const engine::UiPixels* px = t->Raster(ppu, r.size.x);
            ASSERT_NE(px, nullptr) << t->GetNode()->Name();
            // Converts raster pixels back to the rectangle's units. With a font size of 40
            // rasterised at 80 pixels, unit is 0.5, and a raster 300 pixels wide takes 150 units
            // of the box.
            const float unit = t->FontSize() / static_cast<float>(t->RasterPixelSize());
            const float w = static_cast<float>(px->width) * unit, h = static_cast<float>(px->height) * unit;
            // The comparison is in canvas units, so one screen pixel is 1 / ppu: half a unit at a
            // scale of 2.
            const float slack = 1.0f / ppu;  // one screen pixel of rounding
            EXPECT_LE(w, r.size.x + slack) << where << " " << t->GetNode()->Name() << " \"" << t->GetText()
                                           << "\" is too wide for its box";
            EXPECT_LE(h, r.size.y + slack) << where << " " << t->GetNode()->Name() << " \"" << t->GetText()
                                           << "\" is too tall for its box";
            seen.push_back(t->GetText());
        }
    };
    check("screens");
    // Four digits make the level label long; it needs a pass of its own because the first one ran
    // before this text was set.
    gm.gameScreen->SetLevel(1000);
    check("level label");
    for (const char* page : {"showProtocol", "showUser"}) {
        AndroidControl::CallActivity(run.world, page);
        run.Seconds(0.2);
        // If the page did not open, the pass would measure just the screens behind it and could
        // still succeed.
        ASSERT_NE(run.sim->Showing(), SimulatedAndroidHost::Overlay::None) << page;
        check(page);
        // Closed before the next page is asked for, so that page cannot pass the check above on
        // this one's overlay.
        run.sim->Close();
        run.Seconds(0.2);
    }
    engine::TextRaster::Shutdown();
    // The pass reached the screens' labels in the language asked for.
    EXPECT_GT(seen.size(), 60u);
    const std::string title = Tr("main.title");
    EXPECT_NE(std::find(seen.begin(), seen.end(), title), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), Tr("host.privacy.body")), seen.end());
}

// Pairs both languages with each shape, so five shapes would give ten cases.
std::vector<FitCase> EveryLanguageAtEveryShape() {
    std::vector<FitCase> out;
    for (Language l : {Language::Zh, Language::En})
        for (const ScreenShape& s : ScreenShapes()) out.push_back({l, s.width, s.height});
    return out;
}

// GoogleTest wants unique case names of letters, digits and underscores, hence the underscore here
// where the folder name has a dash. A shape listed twice would clash.
INSTANTIATE_TEST_SUITE_P(Screens, LabelsFit, ::testing::ValuesIn(EveryLanguageAtEveryShape()), [](const auto& p) {
    return std::string(lang::Code(p.param.language)) + "_" + std::to_string(p.param.width) + "x" +
           std::to_string(p.param.height);
});

// Three runs share one database, each in its own scope so that it is gone before the next one
// opens the file. The first switches to English, the second finds English and switches back, the
// third finds Chinese.
TEST(Language, TheSettingsSwitchRelabelsAtOnceStoresTheChoiceAndARestartKeepsIt) {
    std::string db = FlowTempDir("screens-language") + "/progress.db";
    {
        ScreensRun run(db, ABTestFlags{});
        EXPECT_EQ(TitleOf(run)->GetText(), "球球迷宫");
        SettingsScreen& st = *run.gm().settingsScreen;
        ASSERT_TRUE(run.Tap(&run.main(), "SettingBtn"));
        ASSERT_TRUE(run.Tap(&st, "LanguageBtn"));
        EXPECT_EQ(GameStorage::Keys().GetString(lang::kStoredKey), "en");
        // Everything already built follows: the main screen behind, the dialog itself, the shop.
        EXPECT_EQ(TitleOf(run)->GetText(), "Ball Maze");
        EXPECT_EQ(run.Find(&st, "Heading")->GetComponent<engine::Text>()->GetText(), "Settings");
        EXPECT_EQ(run.Find(&st, "LanguageBtn")->FindChild("Label")->GetComponent<engine::Text>()->GetText(), "English");
        EXPECT_EQ(run.Find(run.gm().shopScreen, "Classic")->FindChild("Name")->GetComponent<engine::Text>()->GetText(),
                  "Classic");
    }
    {
        ScreensRun run(db, ABTestFlags{});
        EXPECT_EQ(TitleOf(run)->GetText(), "Ball Maze");
        // This label is composed from a number at run time, so it shows that texts written after a
        // restart use the stored language too.
        run.gm().gameScreen->SetLevel(7);
        EXPECT_EQ(run.gm().gameScreen->LevelText->GetText(), "Level 7");
        ASSERT_TRUE(run.Tap(&run.main(), "SettingBtn"));
        ASSERT_TRUE(run.Tap(run.gm().settingsScreen, "LanguageBtn"));
        EXPECT_EQ(GameStorage::Keys().GetString(lang::kStoredKey), "zh");
        EXPECT_EQ(TitleOf(run)->GetText(), "球球迷宫");
        EXPECT_EQ(run.Find(run.gm().shopScreen, "Classic")->FindChild("Name")->GetComponent<engine::Text>()->GetText(),
                  "经典");
    }
    {
        ScreensRun run(db, ABTestFlags{});
        // Chinese is also what the first run began with, so this shows that the earlier English
        // choice has not come back.
        EXPECT_EQ(TitleOf(run)->GetText(), "球球迷宫");
    }
}

// The stored choice and the flag are opposites, so the title tells which one won.
TEST(Language, TheCommandLineWinsOverTheStoredChoiceAndIsNotStored) {
    std::string dir = FlowTempDir("lang-flag");
    {
        // Scoped so that this storage is closed before the run opens the same file.
        engine::Storage s;
        s.Open(dir + "/progress.db");
        s.Keys().SetString(lang::kStoredKey, "zh");
        s.Keys().Save();
    }
    {
        // As the runner does with --lang en.
        ScreensRun run(dir + "/progress.db", Language::En);
        EXPECT_EQ(TitleOf(run)->GetText(), "Ball Maze");
        EXPECT_EQ(run.Find(&run.main(), "PlayHint")->GetComponent<engine::Text>()->GetText(), "Tap to play");
        EXPECT_EQ(run.Find(&run.main(), "ShopBtn")->FindChild("Label")->GetComponent<engine::Text>()->GetText(),
                  "Skins");
    }
    // The real program: a run with --lang leaves the stored choice as it was.
    std::string cmd = std::string(BALLMAZE_BIN) + " --headless --frames 30 --lang en --data-dir " + dir + " > " +
                      dir + "/log.txt 2>&1";
    // Fatal, since a program that failed to start would leave the stored choice untouched and the
    // last check would pass for nothing.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "see " << dir << "/log.txt";
    engine::Storage after;
    after.Open(dir + "/progress.db");
    // Read through a newly opened storage after both runs, so it covers the in-process run with
    // English as well as the real program.
    EXPECT_EQ(after.Keys().GetString(lang::kStoredKey), "zh");
}
