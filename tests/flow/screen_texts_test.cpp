// Every label the screens lay out must render from the game's font: a glyph the font lacks shows
// as a blank box on a player's screen and nowhere else.
#include <sstream>

#include "engine/render/text_raster.h"
#include "engine/ui/text.h"
#include "flow/flow_fixture.h"

TEST(ScreenTexts, EveryLabelOfEveryScreenIsCoveredByTheFont) {
    engine::TextRaster::SetFontPath(BALLMAZE_FONT_PATH);
    GameRun run(FlowTempDir("screen-texts") + "/progress.db", false);
    run.Seconds(0.5);
    auto labels = run.world.FindComponents<engine::Text>(true);
    int checked = 0;
    for (engine::Text* t : labels) {
        if (t->GetText().empty()) continue;
        std::vector<uint32_t> missing;
        std::ostringstream cps;
        bool covered = engine::TextRaster::Covers(t->GetText(), &missing);
        for (uint32_t cp : missing) cps << " U+" << std::hex << std::uppercase << cp;
        EXPECT_TRUE(covered) << t->GetNode()->Name() << ": \"" << t->GetText() << "\" lacks" << cps.str();
        ++checked;
    }
    // The screens are built with the stage, switched off: their labels are there to check.
    EXPECT_GT(checked, 40);
}
