// Every non-ASCII text the game uses must render from the game's font with no missing glyph.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/text_raster.h"

using namespace engine;

namespace {
std::vector<std::string> GameTexts() {
    // The list sits next to this file.
    std::string here = __FILE__;
    std::ifstream in(here.substr(0, here.find_last_of('/') + 1) + "game_texts.txt");
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') out.push_back(line);
    return out;
}
} // namespace

TEST(GlyphCoverage, FontCoversEveryGameText) {
    TextRaster::SetFontPath(BALLMAZE_FONT_PATH);
    auto texts = GameTexts();
    ASSERT_FALSE(texts.empty()) << "game_texts.txt not found or empty";
    for (auto& t : texts) {
        std::vector<uint32_t> missing;
        bool covered = TextRaster::Covers(t, &missing);
        std::ostringstream cps;
        for (uint32_t cp : missing) cps << " U+" << std::hex << std::uppercase << cp;
        EXPECT_TRUE(covered) << "\"" << t << "\" lacks" << cps.str();
        // And it really draws: a non-empty bitmap with some ink.
        TextBitmap bmp;
        ASSERT_TRUE(TextRaster::Render(t, 32, bmp)) << t;
        int ink = 0;
        for (size_t i = 3; i < bmp.rgba.size(); i += 4) ink += bmp.rgba[i] > 128;
        EXPECT_GT(ink, 20) << t;
    }
}

TEST(GlyphCoverage, ReportsWhatTheFontLacks) {
    // The check itself must be able to fail: an emoji is not in the font.
    TextRaster::SetFontPath(BALLMAZE_FONT_PATH);
    std::vector<uint32_t> missing;
    EXPECT_FALSE(TextRaster::Covers("关卡 \xF0\x9F\x8E\x89", &missing));
    EXPECT_EQ(missing, std::vector<uint32_t>{0x1F389});
}
