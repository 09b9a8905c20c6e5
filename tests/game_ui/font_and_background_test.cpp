// The font switch of whole screens (labels, resource names, log lines) and the banner
// background holder that outlives stage loads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/font_resource.h"
#include "engine/ui/ui.h"
#include "game/ui/background_controller.h"
#include "game/ui/change_front_manger.h"

using namespace engine;

namespace {

// Captures log lines at every level while alive.
struct LogCapture {
    std::vector<std::string> lines;
    // Read while the members are initialised, before the constructor body changes the level, so
    // the destructor can put the old level back.
    LogLevel before = Log::Level();
    LogCapture() {
        Log::SetLevel(LogLevel::Debug);
        // The sink holds this object's address, so a capture must not be copied or moved while it
        // is installed.
        Log::SetSink([this](LogLevel, std::string_view l) { lines.emplace_back(l); });
    }
    // The sink goes first: after this body `lines` is destroyed, and a later log call must not
    // reach it.
    ~LogCapture() {
        Log::SetSink(nullptr);
        Log::SetLevel(before);
    }
};

// Builds a small screen with one visible label and one label inside a page that is switched off.
// The members initialise in the order written and each uses those above it, so they cannot be
// reordered freely.
struct ScreenTree {
    World world;
    Canvas* canvas = CreateCanvas(world, "Screens");
    Node* screen = CreateRect(world, "ShopScreen", canvas->GetNode())->GetNode();
    Text* title = CreateText(world, "Title", screen, "商店", 60, {0, 0}, {400, 80});
    Node* page = CreateRect(world, "Page2", screen)->GetNode();
    Text* hidden = CreateText(world, "PriceLabel", page, "200", 40, {0, 0}, {200, 60});
    ScreenTree() { page->SetActive(false); }
};

} // namespace

// An unknown name gives an empty path and a null handle, with no fallback font put in its place.
TEST(FontResource, KnownNameResolvesToTheInstalledCjkFontUnknownToNothing) {
    EXPECT_EQ(ResolveFontResource("Font/FDZH_GBK"), BALLMAZE_FONT_PATH);
    EXPECT_EQ(ResolveFontResource("Font/Nope"), "");
    EXPECT_EQ(LoadFontResource("Font/Nope"), nullptr);
    auto font = LoadFontResource("Font/FDZH_GBK");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font, LoadFontResource("Font/FDZH_GBK"));  // one shared handle
}

// Follows the raster's version number, which stays the same while cached pixels are reused and
// changes when the label is drawn anew.
TEST(FontResource, LabelRerasterisesWhenItsFontChanges) {
    auto font = LoadFontResource("Font/FDZH_GBK");
    ASSERT_NE(font, nullptr);
    World world;
    Text* t = CreateText(world, "L", CreateCanvas(world, "C")->GetNode(), "设置 Settings", 48, {0, 0}, {600, 80});
    const UiPixels* before = t->Raster(1.0f, 600);
    ASSERT_NE(before, nullptr);
    // The number is copied out, so the later comparison does not depend on what `before` points to
    // after another Raster call.
    const uint64_t v0 = before->version;
    EXPECT_EQ(t->Raster(1.0f, 600)->version, v0);  // cached while nothing changes
    t->SetFont(font);
    const UiPixels* after = t->Raster(1.0f, 600);
    ASSERT_NE(after, nullptr);
    const uint64_t v1 = after->version;
    EXPECT_NE(v1, v0);
    EXPECT_GT(after->width, 0);
    EXPECT_EQ(t->Raster(1.0f, 600)->version, v1);
    // Taking the font away counts as a change too, and the cached pixels are not reused.
    t->SetFont(nullptr);
    EXPECT_NE(t->Raster(1.0f, 600)->version, v1);
}

TEST(ChangeFrontManger, FrontChangeReachesInactiveLabelsAndLogsEachOne) {
    ScreenTree s;
    // Starts after the tree is built, so the exact comparison below sees only the lines of
    // FrontChange.
    LogCapture log;
    ChangeFrontManger::Instance(s.world).FrontChange(s.screen);
    ASSERT_NE(s.title->GetFont(), nullptr);
    EXPECT_EQ(s.title->GetFont()->Path(), BALLMAZE_FONT_PATH);
    EXPECT_EQ(s.hidden->GetFont(), s.title->GetFont());
    // The line with the number comes first, then one line for each label in tree order, including
    // the one in the inactive page.
    const std::vector<std::string> want = {"pageButton2", "pageButton[i]Title", "pageButton[i]PriceLabel"};
    EXPECT_EQ(log.lines, want);
    EXPECT_EQ(&ChangeFrontManger::Instance(s.world), &ChangeFrontManger::Instance(s.world));
}

TEST(ChangeFrontManger, MissingFontIsLoggedAndLeavesTheLabels) {
    ScreenTree s;
    // Registering a known name again replaces its path. The registry is not tied to this test's
    // world, so the good path must be put back before other tests use the name.
    RegisterFontResource("Font/FDZH_GBK", "/nonexistent/FDZH_GBK.ttf");
    {
        LogCapture log;
        ChangeFrontManger::Instance(s.world).FrontChange(s.screen);
        // Stops the test on an empty list, since back() on an empty vector is undefined.
        ASSERT_FALSE(log.lines.empty());
        EXPECT_EQ(log.lines.back(), "当前字体为空");
        // The label lines are absent as well, so the call gave up before it went through the
        // labels.
        for (const auto& l : log.lines) EXPECT_EQ(l.find("pageButton"), std::string::npos) << l;
    }
    RegisterFontResource("Font/FDZH_GBK", BALLMAZE_FONT_PATH);
    EXPECT_EQ(s.title->GetFont(), nullptr);
    EXPECT_EQ(s.hidden->GetFont(), nullptr);
    // Loaded again on the next call: the fixed resource now applies.
    ChangeFrontManger::Instance(s.world).FrontChange(s.screen);
    EXPECT_NE(s.hidden->GetFont(), nullptr);
}

// Loads the same stage twice. The builder runs both times, yet the first holder must remain the
// only one.
TEST(BackgroundController, FirstSurvivesStageLoadsAndLaterCopiesRemoveThemselves) {
    World world;
    int builds = 0;
    world.RegisterStage("Main", [&](World& w) {
        auto* screens = w.CreateNode("Screens")->AddComponent<Canvas>();
        BuildBannerBackground(w, screens->GetNode());
        ++builds;
    });
    ASSERT_TRUE(world.LoadStageNow("Main"));
    BackgroundController* first = BackgroundController::Instance(world);
    ASSERT_NE(first, nullptr);
    Node* holder = first->GetNode();
    // The holder was built from the screens' node but stands at the root, so it does not go down
    // with the screens when the stage is replaced.
    EXPECT_EQ(holder->Parent(), nullptr);
    EXPECT_TRUE(holder->SurvivesStageLoads());
    ASSERT_NE(first->backgroundImage, nullptr);
    EXPECT_EQ(first->backgroundRect, first->backgroundImage->GetComponent<RectTransform>());
    EXPECT_EQ(BackgroundController::backgroundLastHeight(world), 0);
    // Drawn behind the screens.
    EXPECT_LT(holder->GetComponent<Canvas>()->SortOrder(), 0);

    ASSERT_TRUE(world.LoadStageNow("Main"));
    // One frame lets the second copy's removal finish before anything is counted.
    world.Frame(1.0f / 60);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(BackgroundController::Instance(world), first);
    EXPECT_FALSE(holder->DestroyPending());
    auto all = world.FindComponents<BackgroundController>(true);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], first);
    int banners = 0;
    // Counts nodes by name, as the component search above would miss a leftover node that had lost
    // only its component. The comparison adds 1 for each match.
    for (Node* r : world.Roots()) banners += r->Name() == "BannerBackground";
    EXPECT_EQ(banners, 1);
}

// Switches the banner on and off and checks that the image and the inset follow together, then
// measures the strip.
TEST(BackgroundController, StripSpansTheBottomOfTheCanvas) {
    World world;
    auto* screens = world.CreateNode("Screens")->AddComponent<Canvas>();
    BackgroundController* c = BuildBannerBackground(world, screens->GetNode());
    ASSERT_NE(c, nullptr);
    // Drawn only while a banner is up: over an empty bottom it tints what passes under it.
    EXPECT_FALSE(c->backgroundImage->ActiveSelf());
    EXPECT_EQ(BackgroundController::BottomInset(world), 0.0f);
    BackgroundController::SetBannerShown(world, true);
    EXPECT_TRUE(c->backgroundImage->ActiveSelf());
    EXPECT_EQ(BackgroundController::BottomInset(world), BackgroundController::kStripHeight);
    world.Frame(1.0f / 60);
    ASSERT_NE(c->backgroundRect, nullptr);
    UiRect r = c->backgroundRect->ScreenRect();
    // The strip starts at the lower left corner and must cover the full width of 1080 at a height
    // of 170, each within half a pixel.
    EXPECT_NEAR(r.min.x, 0, 0.5f);
    EXPECT_NEAR(r.min.y, 0, 0.5f);
    EXPECT_NEAR(r.size.x, 1080, 0.5f);
    EXPECT_NEAR(r.size.y, 170, 0.5f);
    // The strip must not be a raycast target, so it takes no touches meant for something else.
    EXPECT_FALSE(c->backgroundImage->GetComponent<Image>()->RaycastTarget());
    BackgroundController::SetBannerShown(world, false);
    EXPECT_FALSE(c->backgroundImage->ActiveSelf());
}
