// Every label of every screen reads against what it is drawn on, at every screen shape, with and
// without a banner: WCAG contrast 4.5 or more, 3 for large type. The colours are taken from the
// UI tree in drawing order: the images under a label's centre make its backdrop, images drawn
// later over it (a lock's shade) dim the label and the backdrop alike, and a label's own opaque
// outline counts as its backdrop where that reads better. Labels behind an open dialog must not
// read through its card.
#include "screens_fixture.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/render/text_raster.h"
#include "game/screens/complete_level_screen.h"
#include "game/screens/fail_level_screen.h"
#include "game/screens/main_screen.h"
#include "game/screens/settings_screens.h"
#include "game/screens/shop_screen.h"

namespace {

using engine::Color;

double Luminance(const Color& c) {
    auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}
double Contrast(const Color& a, const Color& b) {
    double x = Luminance(a), y = Luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}
Color Over(const Color& top, const Color& under) {
    const float a = std::clamp(top.a, 0.0f, 1.0f);
    return {top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a), top.b * a + under.b * (1 - a), 1};
}

// Type this size (layout units) or more is large: a 1080-wide layout on a 360-point phone makes it
// 24 points.
constexpr float kLargeType = 72;
// The 3D scene behind the screens: the default theme's sky at its darkest and lightest.
const Color kSkies[] = {{0.66f, 0.76f, 0.95f, 1}, {0.93f, 0.88f, 0.97f, 1}};

struct Drawn {
    engine::Image* image = nullptr;
    engine::Text* text = nullptr;
    engine::UiRect rect;
};

// Active graphics in drawing order: canvases by sort order, each tree parents first, siblings in order.
std::vector<Drawn> InDrawingOrder(engine::World& world) {
    std::vector<engine::Canvas*> canvases = world.FindComponents<engine::Canvas>();
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](engine::Canvas* a, engine::Canvas* b) { return a->SortOrder() < b->SortOrder(); });
    std::vector<Drawn> out;
    std::function<void(engine::Node*)> walk = [&](engine::Node* n) {
        if (!n->ActiveSelf()) return;
        if (auto* rt = n->GetComponent<engine::RectTransform>()) {
            const engine::UiRect r = rt->ScreenRect();
            if (auto* img = n->GetComponent<engine::Image>(); img && img->Enabled()) out.push_back({img, nullptr, r});
            if (auto* t = n->GetComponent<engine::Text>(); t && t->Enabled()) out.push_back({nullptr, t, r});
        }
        for (engine::Node* c : n->Children()) walk(c);
    };
    for (engine::Canvas* c : canvases)
        if (c->GetNode()->ActiveInTree()) walk(c->GetNode());
    return out;
}

bool Covers(const Drawn& d, engine::Vec2 p) {
    const engine::UiRect& r = d.rect;
    if (p.x < r.min.x || p.y < r.min.y || p.x > r.Max().x || p.y > r.Max().y) return false;
    if (d.image->Shape() == engine::UiShape::Circle) {
        const engine::Vec2 c = r.min + r.size * 0.5f, q = (p - c) / (r.size * 0.5f);
        return glm::dot(q, q) <= 1;
    }
    // Pictures, stars, gems, rings and locks cover only parts of their rect: not a backdrop.
    return !d.image->Pixels() && (d.image->Shape() == engine::UiShape::Rect || d.image->Shape() == engine::UiShape::RoundedRect) &&
           d.image->FillAmount() >= 1;
}

// The worst label of what is on screen now; fails every label under its threshold.
void CheckLabels(ScreensRun& run, const std::string& where, int& checked) {
    const engine::Vec2 screen = engine::Camera::ScreenSize(run.world);
    const std::vector<Drawn> drawn = InDrawingOrder(run.world);
    for (size_t i = 0; i < drawn.size(); ++i) {
        engine::Text* t = drawn[i].text;
        if (!t || t->GetText().empty() || t->GetColor().a < 0.5f) continue;
        const engine::UiRect& r = drawn[i].rect;
        const engine::Vec2 p = r.min + r.size * 0.5f;
        if (r.size.x < 2 || r.size.y < 2 || p.x < 0 || p.y < 0 || p.x > screen.x || p.y > screen.y) continue;
        // Behind a dialog's full-screen shade: not there to be read, and under the dialog's card
        // it must not read through at all.
        bool shaded = false, carded = false, hidden = false;
        for (size_t k = i + 1; k < drawn.size(); ++k) {
            if (!drawn[k].image || !Covers(drawn[k], p)) continue;
            const engine::UiRect& s = drawn[k].rect;
            const bool fullScreen = s.min.x <= 1 && s.min.y <= 1 && s.Max().x >= screen.x - 1 && s.Max().y >= screen.y - 1;
            const float a = drawn[k].image->GetColor().a;
            shaded = shaded || (fullScreen && a >= 0.5f);
            carded = carded || (shaded && !fullScreen && a >= 0.5f);
            hidden = hidden || (!shaded && a >= 0.99f);  // under an opaque image of its own screen
        }
        if (hidden) continue;
        double worst = 1e9, through = 0;
        for (const Color& sky : kSkies) {
            Color back = sky;
            for (size_t k = 0; k < i; ++k)
                if (drawn[k].image && Covers(drawn[k], p)) back = Over(drawn[k].image->GetColor(), back);
            Color glyph = Over(t->GetColor(), back);
            Color outline = Over(t->OutlineColor(), back);
            for (size_t k = i + 1; k < drawn.size(); ++k)
                if (drawn[k].image && Covers(drawn[k], p)) {
                    const Color c = drawn[k].image->GetColor();
                    back = Over(c, back);
                    glyph = Over(c, glyph);
                    outline = Over(c, outline);
                }
            double c = Contrast(glyph, back);
            through = std::max(through, c);
            const bool outlined = t->OutlineWidth() >= 0.05f * t->FontSize() && t->OutlineColor().a >= 0.9f;
            if (outlined) c = std::max(c, Contrast(glyph, outline));
            worst = std::min(worst, c);
        }
        if (shaded) {
            if (carded) {
                EXPECT_LT(through, 1.02) << where << ": " << t->GetNode()->Name() << " \"" << t->GetText()
                                         << "\" reads through the dialog over it";
            }
            continue;
        }
        const double need = t->FontSize() >= kLargeType ? 3.0 : 4.5;
        EXPECT_GE(worst, need) << where << ": " << t->GetNode()->Name() << " \"" << t->GetText() << "\"";
        ++checked;
    }
}

class LabelContrast : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(LabelContrast, EveryLabelOfEveryScreenReads) {
    const ShapeCase c = GetParam();
    engine::TextRaster::SetFontPath(BALLMAZE_FONT_PATH);
    ScreensRun run("contrast-" + ShapeCaseName(c), c.banner);
    run.UseScreen(c.shape.width, c.shape.height);
    GameManager& gm = run.gm();
    int checked = 0;
    CheckLabels(run, "main", checked);
    for (engine::Component* dialog : std::initializer_list<engine::Component*>{gm.settingsScreen, gm.userInfoScreen, gm.noGoldScreen}) {
        dialog->GetNode()->SetActive(true);
        run.Seconds(1.5);
        CheckLabels(run, dialog->GetNode()->Name(), checked);
        dialog->GetNode()->SetActive(false);
        run.Seconds(0.2);
    }
    ASSERT_TRUE(ScreensRun::Tap(&run.main(), "ShopBtn"));
    run.Seconds(1.5);
    CheckLabels(run, "shop", checked);
    gm.shopScreen->Close();
    run.Seconds(1.5);
    run.main().StartPlayClick();
    run.Seconds(1.5);
    CheckLabels(run, "play", checked);
    gm.FailLevel();
    run.Seconds(3);
    CheckLabels(run, "fail", checked);
    gm.RestartGame();
    run.Seconds(1.5);
    run.main().StartPlayClick();
    run.Seconds(1);
    gm.CompleteLevel();
    run.Seconds(6);
    CheckLabels(run, "complete", checked);
    engine::TextRaster::Shutdown();
    EXPECT_GT(checked, 60);
}

INSTANTIATE_TEST_SUITE_P(Shapes, LabelContrast, ::testing::ValuesIn(ShapeCases()),
                         [](const auto& p) { return ShapeCaseName(p.param); });

} // namespace
