// What the UI hands the renderer: items in draw order with their screen quads, tints from
// pressed and locked buttons, clip rects of scroll views, and label rasters cached until the
// text or its size changes.
#include <gtest/gtest.h>

#include "ui_test_support.h"

using namespace engine;
using uitest::UiWorld;

namespace {
// Each call collects the world's current state into a fresh list at the window size given, so one
// test can compare lists taken before and after a change. The default size is scale 1, where
// layout units equal pixels; 540 x 960 gives scale 0.5.
UiDrawList Build(UiWorld& u, int w = 1080, int h = 1920) {
    UiDrawList list;
    BuildUiDrawList(u.world, w, h, list);
    return list;
}
} // namespace

TEST(UiDrawList, ItemsFollowTreeAndCanvasOrder) {
    UiWorld u;
    // Created first with sort order 3, yet its circle must come out last: canvases are ordered by
    // sort order, not by creation.
    auto* top = CreateCanvas(u.world, "Top", 3);
    CreateImage(u.world, "OnTop", top->GetNode(), UiShape::Circle, {0, 0, 1, 1}, {0, 0}, {10, 10});
    auto* a = CreateImage(u.world, "A", u.Root(), UiShape::Rect, {1, 0, 0, 1}, {0, 0}, {10, 10});
    CreateImage(u.world, "AChild", a->GetNode(), UiShape::Star, {0, 1, 0, 1}, {0, 0}, {10, 10});
    CreateImage(u.world, "B", u.Root(), UiShape::Gem, {1, 1, 0, 1}, {0, 0}, {10, 10});
    auto* hidden = CreateImage(u.world, "Hidden", u.Root(), UiShape::Rect, {1, 1, 1, 1}, {0, 0}, {10, 10});
    hidden->GetNode()->SetActive(false);
    CreateImage(u.world, "Clear", u.Root(), UiShape::Rect, {1, 1, 1, 0}, {0, 0}, {10, 10});

    auto list = Build(u);
    // Six images are made but four are listed: the inactive one and the one with zero alpha are
    // left out.
    ASSERT_EQ(list.items.size(), 4u);
    // Depth first, parent before child: A's star comes before A's sibling B, so a child covers its
    // parent and a later sibling covers both.
    UiShape order[] = {UiShape::Rect, UiShape::Star, UiShape::Gem, UiShape::Circle};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(list.items[i].shape, order[i]) << i;
    EXPECT_EQ(list.items[0].color, Color(1, 0, 0, 1));
}

TEST(UiDrawList, QuadsAreScreenPixelsAndCarryTheImageSettings) {
    UiWorld u;
    auto* img = CreateImage(u.world, "Star", u.Root(), UiShape::Star, {1, 1, 1, 1}, {100, 0}, {200, 100});
    img->SetFillMethod(FillMethod::Radial360);
    img->SetFillOrigin(FillOrigin::Top);
    img->SetFillAmount(1.7f);  // clamped
    img->GetNode()->SetLocalEuler({0, 0, 90});
    auto list = Build(u, 540, 960);  // half scale
    ASSERT_EQ(list.items.size(), 1u);
    // The axes are the quad's full edges from its origin corner, so rotation and scale are already
    // in them and the centre is the origin plus half of each.
    const auto& it = list.items[0];
    EXPECT_NEAR(it.axisX.x, 0, 1e-3);
    EXPECT_NEAR(it.axisX.y, 100, 1e-3);  // 200 units wide, turned to point up, at scale 0.5
    // The 100 unit height, halved to 50, pointed up before the quarter turn anticlockwise and
    // points left after it.
    EXPECT_NEAR(it.axisY.x, -50, 1e-3);
    Vec2 centre = it.origin + (it.axisX + it.axisY) * 0.5f;
    // The offset of 100 units becomes 50 pixels from the middle of the 540 wide window; turning
    // about the centre leaves it there.
    EXPECT_NEAR(centre.x, 270 + 50, 1e-3);
    EXPECT_NEAR(centre.y, 480, 1e-3);
    EXPECT_EQ(it.fill, FillMethod::Radial360);
    EXPECT_EQ(it.fillOrigin, FillOrigin::Top);
    EXPECT_EQ(it.fillAmount, 1.0f);

    img->SetFillAmount(0);  // an empty fill draws nothing
    EXPECT_TRUE(Build(u).items.empty());
}

TEST(UiDrawList, PressedButtonShrinksAndTintsItsSubtreeLockedOneIsGreyed) {
    UiWorld u;
    auto* b = CreateButton(u.world, "Btn", u.Root(), "", {0, 0}, {200, 100}, {1, 1, 1, 1});
    CreateImage(u.world, "Icon", b->GetNode(), UiShape::Lock, {0.5f, 1, 1, 1}, {50, 0}, {40, 40});
    auto rest = Build(u);
    // The empty label adds no item, so index 0 is the button and index 1 the icon.
    ASSERT_EQ(rest.items.size(), 2u);

    u.Down({540, 960});
    auto held = Build(u);
    ASSERT_EQ(held.items.size(), 2u);
    float k = b->PressedScale();
    Color t = b->PressedTint();
    EXPECT_NEAR(glm::length(held.items[0].axisX), 200 * k, 1e-3);
    // The icon's red of 0.5 tells multiplying by the tint from replacing the colour with it.
    EXPECT_NEAR(held.items[1].color.r, 0.5f * t.r, 1e-5);
    // The icon moves towards the button's pivot with it.
    Vec2 iconRest = rest.items[1].origin + (rest.items[1].axisX + rest.items[1].axisY) * 0.5f;
    Vec2 iconHeld = held.items[1].origin + (held.items[1].axisX + held.items[1].axisY) * 0.5f;
    // At rest the icon is 50 pixels right of the pivot at x = 540; a scale of 0.9, say, would
    // bring it to 45.
    EXPECT_NEAR(iconHeld.x - 540, (iconRest.x - 540) * k, 1e-3);
    u.Up({540, 960});
    EXPECT_EQ(Build(u).items[0].color, Color(1, 1, 1, 1));

    b->SetInteractable(false);
    // The button is white, so multiplying by the tint gives the tint itself.
    EXPECT_EQ(Build(u).items[0].color, b->DisabledTint());
}

TEST(UiDrawList, ScrollViewClipsItsPages) {
    UiWorld u;
    auto* view = CreateRect(u.world, "View", u.Root(), {0, 0}, {400, 300});
    // Adding the component is enough to clip the children; the view has no image and adds no item.
    view->GetNode()->AddComponent<PagedScrollView>();
    CreateImage(u.world, "Inside", view->GetNode(), UiShape::Rect, {1, 1, 1, 1}, {0, 0}, {1000, 100});
    CreateImage(u.world, "Outside", u.Root(), UiShape::Rect, {1, 1, 1, 1}, {0, 0}, {10, 10});
    auto list = Build(u);
    ASSERT_EQ(list.items.size(), 2u);
    EXPECT_TRUE(list.items[0].clip);
    // Holds the min and max corners, not a size: 540 - 200, 960 - 150, 540 + 200, 960 + 150.
    EXPECT_EQ(list.items[0].clipRect, Vec4(340, 810, 740, 1110));
    // The clip ends with the view's subtree and does not carry over to the sibling drawn next.
    EXPECT_FALSE(list.items[1].clip);
}

TEST(UiDrawList, TextRastersOnlyWhenTextOrSizeChange) {
    UiWorld u;
    auto* t = CreateText(u.world, "Label", u.Root(), "关卡 12", 60, {0, 0}, {600, 200});
    auto first = Build(u);
    ASSERT_EQ(first.items.size(), 1u);
    const UiPixels* px = first.items[0].pixels;
    ASSERT_NE(px, nullptr);
    // The number is copied so later builds can be compared with it: an unchanged version means the
    // raster was reused.
    uint64_t v = px->version;
    EXPECT_GT(px->width, 60);
    EXPECT_NEAR(px->height, 60 * 1.2, 20);

    Build(u);
    t->SetColor({1, 0, 0, 1});  // colour is applied when drawing, not baked in
    // Covers both the repeated build and the colour change, as either would have raised the
    // version.
    EXPECT_EQ(Build(u).items[0].pixels->version, v);
    t->SetText("关卡 13");
    EXPECT_EQ(Build(u).items[0].pixels->version, v + 1);
    auto half = Build(u, 540, 960);  // a smaller window rasterises at the smaller size
    EXPECT_EQ(half.items[0].pixels->version, v + 2);
    // Font size 60 at scale 0.5.
    EXPECT_EQ(t->RasterPixelSize(), 30);
    // The quad keeps the layout size: pixels map 1:1 onto the screen.
    EXPECT_NEAR(half.items[0].axisX.x, half.items[0].pixels->width, 1e-3);
}

TEST(UiDrawList, TextAlignsInItsRectWithShadowAndOutlineUnderneath) {
    struct Case {
        TextAlign align;
        float u, v;  // which point of the text quad sits on the same point of the rect
    } cases[] = {
        {TextAlign::UpperLeft, 0, 1}, {TextAlign::MiddleCenter, 0.5f, 0.5f}, {TextAlign::LowerRight, 1, 0},
        {TextAlign::UpperRight, 1, 1}, {TextAlign::MiddleLeft, 0, 0.5f},
    };
    for (auto& c : cases) {
        UiWorld u;
        auto* t = CreateText(u.world, "Label", u.Root(), "Play", 50, {0, 0}, {600, 300});
        t->SetAlignment(c.align);
        auto list = Build(u);
        ASSERT_EQ(list.items.size(), 1u);
        const auto& it = list.items[0];
        Vec2 p = it.origin + it.axisX * c.u + it.axisY * c.v;
        Vec2 want = Vec2(540 - 300, 960 - 150) + Vec2(600 * c.u, 300 * c.v);
        EXPECT_NEAR(p.x, want.x, 1.0) << static_cast<int>(c.align);
        EXPECT_NEAR(p.y, want.y, 1.0) << static_cast<int>(c.align);
    }
    UiWorld u;
    auto* t = CreateText(u.world, "Label", u.Root(), "Play", 50, {0, 0}, {600, 300}, {1, 1, 1, 0.5f});
    const UiDrawItem plain = Build(u).items[0];
    const int gw = plain.pixels->width, gh = plain.pixels->height;
    const std::vector<uint8_t> glyphs = plain.pixels->rgba;
    t->SetShadow({0, 0, 0, 0.8f}, {4, -4});
    t->SetOutline({0, 0, 1, 1}, 2);
    auto list = Build(u);
    ASSERT_EQ(list.items.size(), 1u);  // one quad: the shadow and outline are in the texture
    const UiDrawItem& it = list.items[0];
    ASSERT_TRUE(it.label);
    const UiPixels& px = *it.pixels;
    // Padded by the outline's 2 pixels, and by the shadow's 4 to the right and below.
    ASSERT_EQ(px.width, gw + 2 + 4);
    ASSERT_EQ(px.height, gh + 2 + 4);
    EXPECT_NEAR(it.origin.x, plain.origin.x - 2, 1e-3);
    EXPECT_NEAR(it.origin.y, plain.origin.y - 4, 1e-3);
    EXPECT_NEAR(it.axisX.x, px.width, 1e-3);
    EXPECT_EQ(it.color, Color(1, 1, 1, 0.5f));
    EXPECT_EQ(it.outlineColor, Color(0, 0, 1, 0.5f));  // both follow the text's own fade
    EXPECT_NEAR(it.shadowColor.a, 0.4f, 1e-5);
    auto channel = [&](int x, int y, int c) -> int {
        return x < 0 || y < 0 || x >= px.width || y >= px.height
                   ? 0
                   : px.rgba[(static_cast<size_t>(y) * static_cast<size_t>(px.width) + static_cast<size_t>(x)) * 4 +
                             static_cast<size_t>(c)];
    };
    int glyphPixels = 0, outlinePixels = 0;
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x) {
            const int gx = x - 2, gy = y - 2;  // rows from the top: the glyphs sit 2 in and 2 down
            const int g =
                gx < 0 || gy < 0 || gx >= gw || gy >= gh
                    ? 0
                    : glyphs[(static_cast<size_t>(gy) * static_cast<size_t>(gw) + static_cast<size_t>(gx)) * 4 + 3];
            ASSERT_EQ(channel(x, y, 0), g) << x << "," << y;
            // The shadow is the glyphs 4 right and 4 down; the outline covers at least what the
            // glyphs cover 2 pixels away on either axis.
            ASSERT_EQ(channel(x + 4, y + 4, 2), g) << x << "," << y;
            for (auto [dx, dy] : {std::pair{2, 0}, {-2, 0}, {0, 2}, {0, -2}})
                ASSERT_GE(channel(x + dx, y + dy, 1), g) << x << "," << y;
            glyphPixels += g > 0;
            outlinePixels += channel(x, y, 1) > 0;
        }
    EXPECT_GT(glyphPixels, 100);
    EXPECT_GT(outlinePixels, glyphPixels);
}

TEST(UiDrawList, WrappedTextBreaksToTheRectWidth) {
    UiWorld u;
    auto* t = CreateText(u.world, "Label", u.Root(), "暂未解锁 the skin shop has many balls to unlock", 50,
                         {0, 0}, {300, 600});
    auto one = Build(u);
    EXPECT_EQ(t->LineCount(), 1);
    // Without wrapping the line runs past the 300 wide rect instead of being cut or shrunk.
    EXPECT_GT(one.items[0].pixels->width, 300);
    t->SetWrap(true);
    auto wrapped = Build(u);
    EXPECT_GT(t->LineCount(), 3);
    EXPECT_LE(wrapped.items[0].pixels->width, 300);
    t->SetText("line one\nline two");
    t->SetWrap(false);
    // The list is not needed, but the line count is read only after a build has seen the new text.
    // A newline breaks the line even with wrapping off.
    Build(u);
    EXPECT_EQ(t->LineCount(), 2);
}
