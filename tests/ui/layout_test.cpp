// Rect layout: anchors, pivots, stretching, nesting, canvas scaling to windows of any shape,
// and the anchored position staying in step with the node's own transform.
#include <gtest/gtest.h>

#include "ui_test_support.h"

using namespace engine;
using uitest::ExpectRect;
using uitest::UiWorld;

TEST(CanvasScaling, FitsTheReferenceAndExtendsAlongTheLongerSide) {
    struct Case {
        int w, h;
        float scale, unitsW, unitsH;
    } cases[] = {
        {1080, 1920, 1.0f, 1080, 1920},
        {540, 960, 0.5f, 1080, 1920},
        {720, 1600, 720.0f / 1080, 1080, 2400},          // taller than 9:16: more height
        {1080, 1080, 0.5625f, 1920, 1920},               // square: more width
        {1920, 1080, 0.5625f, 1920 / 0.5625f, 1920},     // landscape
    };
    for (auto& c : cases) {
        UiWorld u(c.w, c.h);
        EXPECT_NEAR(u.canvas->ScaleFactor(), c.scale, 1e-5) << c.w << "x" << c.h;
        EXPECT_NEAR(u.canvas->Size().x, c.unitsW, 1e-2) << c.w << "x" << c.h;
        EXPECT_NEAR(u.canvas->Size().y, c.unitsH, 1e-2) << c.w << "x" << c.h;
    }
}

TEST(RectLayout, AnchoredRectsLandOnTheScreenForEveryWindowSize) {
    // One layout, several windows: corner-anchored rects follow the screen corners, centred
    // ones the centre, stretched ones the edges; all sizes scale by the canvas factor.
    const int sizes[][2] = {{1080, 1920}, {540, 960}, {720, 1600}, {1080, 1080}, {1920, 1080}, {333, 777}};
    for (auto& wh : sizes) {
        UiWorld u(wh[0], wh[1]);
        float W = static_cast<float>(wh[0]), H = static_cast<float>(wh[1]), s = u.canvas->ScaleFactor();

        auto* topRight = CreateRect(u.world, "TopRight", u.Root());
        topRight->Set({1, 1}, {1, 1}, {1, 1}, {-20, -30}, {200, 100});
        auto* centre = CreateRect(u.world, "Centre", u.Root(), {100, 200}, {300, 300});
        auto* bottomLeft = CreateRect(u.world, "BottomLeft", u.Root());
        bottomLeft->Set({0, 0}, {0, 0}, {0, 0}, {0, 0}, {50, 60});
        auto* stretched = CreateRect(u.world, "Stretched", u.Root());
        stretched->Stretch(10, 20, 30, 40);
        auto* topBar = CreateRect(u.world, "TopBar", u.Root());  // full width, fixed height
        topBar->Set({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 150});

        SCOPED_TRACE(testing::Message() << W << "x" << H);
        ExpectRect(topRight->ScreenRect(), W - 220 * s, H - 130 * s, 200 * s, 100 * s);
        ExpectRect(centre->ScreenRect(), W / 2 + (100 - 150) * s, H / 2 + (200 - 150) * s, 300 * s, 300 * s);
        ExpectRect(bottomLeft->ScreenRect(), 0, 0, 50 * s, 60 * s);
        ExpectRect(stretched->ScreenRect(), 10 * s, 20 * s, W - 40 * s, H - 60 * s);
        ExpectRect(topBar->ScreenRect(), 0, H - 150 * s, W, 150 * s);
    }
}

TEST(RectLayout, PivotDecidesWhichPointTheAnchoredPositionPlaces) {
    struct Case {
        Vec2 pivot;
        float x, y;  // expected bottom-left on a 1080 x 1920 screen
    } cases[] = {
        {{0.5f, 0.5f}, 540 - 100, 960 - 50},
        {{0, 0}, 540, 960},
        {{1, 1}, 540 - 200, 960 - 100},
        {{0, 1}, 540, 960 - 100},
    };
    for (auto& c : cases) {
        UiWorld u;
        auto* rt = CreateRect(u.world, "R", u.Root(), {0, 0}, {200, 100});
        rt->SetPivot(c.pivot);
        ExpectRect(rt->ScreenRect(), c.x, c.y, 200, 100);
        EXPECT_EQ(rt->AnchoredPosition(), Vec2(0, 0));
    }
}

TEST(RectLayout, NestedRectsFollowTheParentsRectScaleAndRotation) {
    UiWorld u;
    auto* parent = CreateRect(u.world, "Parent", u.Root());
    parent->Set({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {400, 200});  // canvas [0,400] x [0,200]
    auto* child = CreateRect(u.world, "Child", parent->GetNode());
    child->Set({0.25f, 0}, {0.75f, 1}, {0.5f, 0.5f}, {0, 0}, {0, -20});
    EXPECT_EQ(child->Size(), Vec2(200, 180));
    ExpectRect(child->ScreenRect(), 540 + 100, 960 + 10, 200, 180);

    // Growing the parent stretches the child with it.
    parent->SetSizeDelta({800, 200});
    ExpectRect(child->ScreenRect(), 540 + 200, 960 + 10, 400, 180);
    parent->SetSizeDelta({400, 200});

    // The parent's local scale and rotation act about its pivot.
    parent->GetNode()->SetLocalScale({2, 2, 1});
    ExpectRect(child->ScreenRect(), 540 + 200, 960 + 20, 400, 360);
    parent->GetNode()->SetLocalScale({1, 1, 1});
    parent->GetNode()->SetLocalEuler({0, 0, 90});  // a quarter turn anticlockwise
    Vec2 c[4];
    child->GetWorldCorners(c);
    EXPECT_NEAR(c[0].x, 540 - 10, 1e-2);  // bottom-left (100, 10) turns to (-10, 100)
    EXPECT_NEAR(c[0].y, 960 + 100, 1e-2);
    EXPECT_NEAR(c[2].x, 540 - 190, 1e-2);  // top-right (300, 190) turns to (-190, 300)
    EXPECT_NEAR(c[2].y, 960 + 300, 1e-2);
    EXPECT_TRUE(child->ContainsScreenPoint({540 - 100, 960 + 200}));
    EXPECT_FALSE(child->ContainsScreenPoint({540 + 200, 960 + 100}));  // where it was unturned
}

TEST(RectLayout, WorldPositionsAreScreenPixels) {
    UiWorld u(540, 960);
    auto* rt = CreateRect(u.world, "R", u.Root(), {100, -200}, {10, 10});
    Vec3 p = rt->GetNode()->Position();
    EXPECT_NEAR(p.x, 270 + 50, 1e-3);
    EXPECT_NEAR(p.y, 480 - 100, 1e-3);
}

TEST(RectLayout, AnchoredPositionAdoptsMovesMadeThroughTheNode) {
    UiWorld u;
    auto* rt = CreateRect(u.world, "R", u.Root(), {0, 0}, {100, 100});
    // A world-position move (a tween, a pool taking it at a screen point).
    rt->GetNode()->SetPosition({700, 1000, 0});
    EXPECT_NEAR(rt->AnchoredPosition().x, 160, 1e-3);
    EXPECT_NEAR(rt->AnchoredPosition().y, 40, 1e-3);
    // The anchored position then survives a window resize; the world position follows.
    u.ui->SetScreenSize(540, 960);
    u.Step();
    EXPECT_NEAR(rt->GetNode()->Position().x, 270 + 80, 1e-3);
    EXPECT_NEAR(rt->GetNode()->Position().y, 480 + 20, 1e-3);
    EXPECT_NEAR(rt->AnchoredPosition().x, 160, 1e-3);
}

TEST(RectLayout, ChangingAnchorsKeepsTheAnchoredPositionLikeLayoutData) {
    UiWorld u;
    auto* rt = CreateRect(u.world, "R", u.Root(), {10, 20}, {100, 100});
    rt->SetAnchors({0, 0}, {0, 0});
    EXPECT_EQ(rt->AnchoredPosition(), Vec2(10, 20));
    ExpectRect(rt->ScreenRect(), 10 - 50, 20 - 50, 100, 100);
}

TEST(RectLayout, ReparentingKeepsTheScreenPlace) {
    UiWorld u;
    auto* a = CreateRect(u.world, "A", u.Root(), {-200, 0}, {300, 300});
    auto* b = CreateRect(u.world, "B", u.Root(), {300, 400}, {200, 200});
    auto* item = CreateRect(u.world, "Item", a->GetNode(), {50, 50}, {40, 40});
    UiRect before = item->ScreenRect();
    item->GetNode()->SetParent(b->GetNode(), true);
    ExpectRect(item->ScreenRect(), before.min.x, before.min.y, before.size.x, before.size.y);
    // Relative to B's centre now: (540 - 200 + 50) - (540 + 300) = -450, (960 + 50) - (960 + 400).
    EXPECT_NEAR(item->AnchoredPosition().x, -450, 1e-3);
    EXPECT_NEAR(item->AnchoredPosition().y, -350, 1e-3);
}

TEST(RectLayout, ZeroScaleRectCannotContainPoints) {
    UiWorld u;
    auto* rt = CreateRect(u.world, "R", u.Root(), {0, 0}, {400, 400});
    rt->GetNode()->SetLocalScale({0, 0, 0});  // zoomed out
    Vec2 local;
    EXPECT_FALSE(rt->ScreenToLocal({540, 960}, local));
    EXPECT_FALSE(rt->ContainsScreenPoint({540, 960}));
}
