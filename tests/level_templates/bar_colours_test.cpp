// Bar colours against the templates in assets/levels (every file there, listed or not): a bar's
// value has its own colour in both material sets, far from the gates' colour and from the other
// values it stands beside. A value with no entry takes the first entry (the gates' colour), so a
// prize would look like a penalty.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "engine/render/material.h"
#include "game/level/level_loader.h"
#include "game/level/material_manager.h"

namespace {

struct Lab {
    double L, a, b;
};

// CIELAB (D65) of an sRGB colour.
Lab ToLab(const engine::Color& c) {
    auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const double r = lin(c.r), g = lin(c.g), b = lin(c.b);
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// CIE76 colour difference.
double DeltaE(const engine::Color& p, const engine::Color& q) {
    const Lab a = ToLab(p), b = ToLab(q);
    return std::sqrt((a.L - b.L) * (a.L - b.L) + (a.a - b.a) * (a.a - b.a) + (a.b - b.b) * (a.b - b.b));
}

constexpr double kApart = 25;
constexpr int kTableCovers = 20;  // new templates find a colour for any value up to this

std::vector<LevelTemplate> EveryTemplateFile() {
    std::vector<LevelTemplate> out;
    const std::filesystem::path dir = std::filesystem::path(BALLMAZE_ASSET_DIR) / "levels";
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.path().extension() != ".json" || e.path().filename() == "index.json") continue;
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        LevelTemplate t;
        LevelLoadError error;
        if (!ParseLevelTemplate(text.str(), e.path().filename().string(), t, error)) {
            ADD_FAILURE() << error.Message();
            continue;
        }
        out.push_back(std::move(t));
    }
    return out;
}

} // namespace

TEST(BarColours, EveryShippedBarValueHasItsOwnColourFarFromTheGatesAndItsNeighbours) {
    MaterialManager mm;
    std::string error;
    ASSERT_TRUE(mm.LoadFromFile(std::string(BALLMAZE_ASSET_DIR) + "/themes.json", &error)) << error;
    const std::vector<LevelTemplate> templates = EveryTemplateFile();
    ASSERT_GT(templates.size(), 30u);
    for (bool quorvex : {false, true}) {
        const auto& list = quorvex ? mm.MultipricatorMaterialsQuorvex : mm.MultipricatorMaterials;
        const char* set = quorvex ? "alternative set" : "default set";
        std::map<int, engine::Color> colour;
        for (const auto& e : list) colour[e.Value] = e.material->MainColor();
        ASSERT_TRUE(colour.count(-1)) << set;
        const engine::Color gate = colour[-1];

        // The table itself: every value up to kTableCovers, each clear of the gates and of every
        // other value, so any pairing a new template makes reads apart.
        for (int v = 1; v <= kTableCovers; ++v) {
            if (!colour.count(v)) {
                ADD_FAILURE() << set << ": no colour for value " << v;
                continue;
            }
            EXPECT_GE(DeltaE(colour[v], gate), kApart) << set << ": value " << v << " looks like a gate";
            for (int u = 1; u < v; ++u) {
                if (!colour.count(u)) continue;
                EXPECT_GE(DeltaE(colour[v], colour[u]), kApart) << set << ": values " << u << " and " << v;
            }
        }

        // The templates: no bar falls back, and the values one template shows differ at a glance.
        int bars = 0;
        for (const LevelTemplate& t : templates) {
            std::set<int> values;
            for (const auto& m : t.multiplicators) {
                ++bars;
                EXPECT_TRUE(colour.count(m.Value) && m.Value != -1)
                    << set << ": " << t.name << "'s bar " << m.label << " (value " << m.Value
                    << ") has no colour of its own and falls back to the gates'";
                values.insert(m.Value);
            }
            for (int v : values) {
                if (!colour.count(v)) continue;
                EXPECT_GE(DeltaE(colour[v], gate), kApart) << set << ": " << t.name << " value " << v;
                for (int u : values) {
                    if (u >= v || !colour.count(u)) continue;
                    EXPECT_GE(DeltaE(colour[v], colour[u]), kApart) << set << ": " << t.name << " values " << u << " and " << v;
                }
            }
        }
        EXPECT_GT(bars, 100) << set;
    }
}

TEST(BarColours, TheDifferenceIsCie76) {
    // Reference values: white to black is 100; sRGB red is L 53.24, a 80.09, b 67.20.
    EXPECT_NEAR(DeltaE({1, 1, 1, 1}, {0, 0, 0, 1}), 100, 0.05);
    EXPECT_NEAR(ToLab({1, 0, 0, 1}).L, 53.24, 0.05);
    EXPECT_NEAR(ToLab({1, 0, 0, 1}).a, 80.09, 0.1);
    EXPECT_NEAR(ToLab({1, 0, 0, 1}).b, 67.20, 0.1);
}
