/*
 * Photographs each template of one list as the running game shows it and packs the pictures into a
 * single PNG grid. LevelSheet is a coroutine that waits across frames: for each template it
 * narrows the level manager's lists, has the game manager rebuild the level, lets the screen
 * settle, reads the window back and hands the pixels to Blit. The level number and the lists
 * belong to the game in play, so both are put back before the result is reported.
 */
#include "app/level_sheet.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/render/render_components.h"
#include "engine/render/window.h"
#include "engine/ui/ui.h"
#include "game/base/ab_test_variables.h"
#include "game/flow/game_manager.h"
#include "game/level/level_loader.h"
#include "game/level/level_manager.h"

namespace app {
namespace {

constexpr int kColumns = 6;
constexpr int kCellWidth = 270;  // a cell keeps the window's aspect
constexpr int kGap = 6;

// Box-filters the window's picture down into its cell of the sheet.
void Blit(const std::vector<uint8_t>& src, int sw, int sh, std::vector<uint8_t>& dst, int dw, int x0, int y0,
          int cw, int ch) {
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            // The end is held at least one past the start, so a window smaller than the cell still
            // gives each cell pixel a source pixel and n is never zero in the division. With a 540
            // wide window and a 270 wide cell, x = 10 averages source columns 20 and 21.
            const int sx0 = x * sw / cw, sx1 = std::max(sx0 + 1, (x + 1) * sw / cw);
            const int sy0 = y * sh / ch, sy1 = std::max(sy0 + 1, (y + 1) * sh / ch);
            unsigned sum[4] = {0, 0, 0, 0}, n = 0;
            for (int yy = sy0; yy < sy1; ++yy)
                for (int xx = sx0; xx < sx1; ++xx, ++n)
                    for (size_t c = 0; c < 4; ++c)
                        sum[c] +=
                            src[(static_cast<size_t>(yy) * static_cast<size_t>(sw) + static_cast<size_t>(xx)) * 4 + c];
            uint8_t* d =
                &dst[(static_cast<size_t>(y0 + y) * static_cast<size_t>(dw) + static_cast<size_t>(x0 + x)) * 4];
            for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(sum[c] / n);
            d[3] = 255;
        }
}

} // namespace

namespace scripts {

// The options come by value because they are used after the first suspension; world and window are
// only referred to and must outlive the script.
Script<int> LevelSheet(engine::World& world, engine::Window* window, Options o, std::FILE* out) {
    const LevelLibrary& lib = LevelLibrary::Get(world);
    const auto names = LevelLibrary::ListNames();
    if (std::find(names.begin(), names.end(), o.sheetList) == names.end() || lib.List(o.sheetList).empty()) {
        std::fprintf(out, "level-sheet: no templates in a list named '%s'\n", o.sheetList.c_str());
        co_return 2;
    }
    if (!window) co_return 1;
    if (!co_await WaitForLevelReady(world, 1200)) {
        std::fprintf(out, "level-sheet: no level on the main screen\n");
        co_return 1;
    }
    GameManager* gm = GameManager::instance(world);
    LevelManager* lm = LevelManager::instance(world);
    const int levelBefore = gm->CurrentLevel;
    ABTestVariables* ab = ABTestVariables::instance(world);
    const bool boss = o.sheetList == "BossLevelTemplates";
    const int bossLevel = ab && ab->WithBossLevels() ? (ab->BossLevelEveryFive() ? 6 : 11) : 1;

    // The name on every picture, over everything else.
    engine::Canvas* canvas = engine::CreateCanvas(world, "Sheet label", 1200);
    engine::Image* band = engine::CreateImage(world, "Band", canvas->GetNode(), engine::UiShape::Rect,
                                              {0.08f, 0.08f, 0.12f, 0.85f}, {0, 0}, {0, 150});
    band->GetNode()->GetComponent<engine::RectTransform>()->Set({0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 150});
    engine::Text* label = engine::CreateText(world, "Name", band->GetNode(), "", 96, {0, 0}, {1000, 150});
    label->GetNode()->GetComponent<engine::RectTransform>()->Stretch();
    label->SetAlignment(engine::TextAlign::MiddleCenter);

    const auto& list = lib.List(o.sheetList);
    std::vector<uint8_t> sheet, shot;
    int sheetW = 0, cellW = kCellWidth, cellH = 0, rows = 0, drawn = 0;
    for (size_t index = 0; index < list.size(); ++index) {
        const LevelTemplate* t = list[index];
        LevelManager::TemplateList one{t};
        // With all six lists holding just this template, the build gets it whichever of them it
        // picks from. The lists must be set before Reset builds the level.
        lm->StartLevelTemplates = lm->StartLevelTemplatesWithoutObstacles = lm->LevelTemplates = one;
        lm->LevelMixedTemplates = lm->LevelTemplatesWithoutObstacles = lm->BossLevelTemplates = one;
        gm->GoToLevel(boss ? bossLevel : 1);
        gm->Reset();
        label->SetText(t->name);
        if (!co_await WaitForLevelReady(world, 120)) {
            engine::Log::Error("level-sheet: ", t->name, " did not build");
            continue;
        }
        // The main screen's switch-on steps run for a moment: the picture is the settled screen.
        for (int i = 0; i < 45; ++i) co_await NextFrame();
        world.RenderOnly();
        int w = 0, h = 0;
        if (!window->ReadPixels(shot, w, h) || w <= 0 || h <= 0) continue;
        // The first picture fixes the layout for the whole sheet. A 540x960 window gives cells of
        // 270x480, 13 templates take (13 + 5) / 6 = 3 rows, and the width is 6 * 270 + 7 * 6 =
        // 1662.
        if (sheet.empty()) {
            cellH = kCellWidth * h / w;
            rows = (static_cast<int>(list.size()) + kColumns - 1) / kColumns;
            sheetW = kColumns * cellW + (kColumns + 1) * kGap;
            sheet.assign(static_cast<size_t>(sheetW) * static_cast<size_t>(rows * cellH + (rows + 1) * kGap) * 4, 40);
        }
        // The place follows the template's index, not the number drawn, so a skipped template
        // leaves its own cell blank. Index 7 with 480 high cells lands at cx = 6 + 276 = 282 and
        // cy = 6 + 486 = 492.
        const int cx = kGap + static_cast<int>(index % kColumns) * (cellW + kGap);
        const int cy = kGap + static_cast<int>(index / kColumns) * (cellH + kGap);
        Blit(shot, w, h, sheet, sheetW, cx, cy, cellW, cellH);
        ++drawn;
    }
    world.Destroy(canvas->GetNode());
    // Back to the player's level and the library's lists.
    gm->GoToLevel(levelBefore);
    // The full lists must be back before Reset, or the player's level would be built from the last
    // template drawn.
    lm->UseLibrary(lib);
    gm->Reset();
    const int sheetH = rows * cellH + (rows + 1) * kGap;
    // One missed template is enough to leave the file unwritten, since the save is not even tried
    // then.
    const bool ok = drawn == static_cast<int>(list.size()) &&
                    engine::SaveRgbaPng(o.levelSheet, sheet, sheetW, sheetH);
    std::fprintf(out, "level-sheet: %s: %d of %zu templates of %s%s\n", o.levelSheet.c_str(), drawn, list.size(),
                 o.sheetList.c_str(), ok ? "" : " (NOT WRITTEN)");
    std::fflush(out);
    co_return ok ? 0 : 1;
}

} // namespace scripts
} // namespace app
