// Hit testing and press routing: the topmost element takes the press before the game, buttons
// click on release over them, a press that moves hands over to a dragging parent, sliders drag.
#include <gtest/gtest.h>

#include "ui_test_support.h"

using namespace engine;
using uitest::UiWorld;

namespace {
// Centre of the 1080 x 1920 screen plus a layout offset (scale 1).
Vec2 At(float x, float y) { return {540 + x, 960 + y}; }
} // namespace

TEST(HitTest, TopmostActiveRaycastTargetWins) {
    UiWorld u;
    auto* back = CreateImage(u.world, "Back", u.Root(), UiShape::Rect, {1, 1, 1, 1}, {0, 0}, {600, 600});
    auto* front = CreateImage(u.world, "Front", u.Root(), UiShape::Rect, {1, 1, 1, 1}, {100, 0}, {200, 200});
    auto* child = CreateImage(u.world, "Child", back->GetNode(), UiShape::Rect, {1, 1, 1, 1}, {-200, 0}, {100, 100});
    auto* decor = CreateImage(u.world, "Decor", u.Root(), UiShape::Rect, {1, 1, 1, 1}, {-200, 0}, {50, 50});
    decor->SetRaycastTarget(false);
    auto* label = CreateText(u.world, "Label", u.Root(), "text", 40, {0, 250}, {200, 60});

    auto* overlay = CreateCanvas(u.world, "Overlay", 5);
    auto* popup = CreateImage(u.world, "Popup", overlay->GetNode(), UiShape::Rect, {1, 1, 1, 1}, {0, -250}, {100, 100});
    // A later canvas with a lower sort order stays underneath.
    auto* under = CreateCanvas(u.world, "Under", -1);
    CreateImage(u.world, "Below", under->GetNode(), UiShape::Rect, {1, 1, 1, 1}, {0, 0}, {1000, 1000});

    struct Case {
        Vec2 at;
        Node* expect;
    } cases[] = {
        {At(100, 0), front->GetNode()},    // later sibling over earlier
        {At(-200, 0), child->GetNode()},   // child over parent; the decoration lets it through
        {At(0, -120), back->GetNode()},
        {At(0, 250), back->GetNode()},     // texts take no presses by default
        {At(0, -250), popup->GetNode()},   // higher sort order over the main canvas
        {At(0, 450), under->GetNode()->Child(0)},
        {At(0, 700), nullptr},
    };
    for (auto& c : cases) EXPECT_EQ(u.ui->HitTest(u.world, c.at), c.expect) << c.at.x << "," << c.at.y;

    front->GetNode()->SetActive(false);
    EXPECT_EQ(u.ui->HitTest(u.world, At(100, 0)), back->GetNode());
    label->SetRaycastTarget(true);
    EXPECT_EQ(u.ui->HitTest(u.world, At(0, 250)), label->GetNode());
    overlay->GetNode()->SetActive(false);
    EXPECT_EQ(u.ui->HitTest(u.world, At(0, -250)), back->GetNode());
}

TEST(HitTest, ClippedChildrenOutsideTheirParentAreNotHit) {
    UiWorld u;
    auto* view = CreateRect(u.world, "View", u.Root(), {0, 0}, {200, 200});
    view->SetClipChildren(true);
    auto* wide = CreateImage(u.world, "Wide", view->GetNode(), UiShape::Rect, {1, 1, 1, 1}, {0, 0}, {1000, 100});
    EXPECT_EQ(u.ui->HitTest(u.world, At(50, 0)), wide->GetNode());
    EXPECT_EQ(u.ui->HitTest(u.world, At(300, 0)), nullptr);
    view->SetClipChildren(false);
    EXPECT_EQ(u.ui->HitTest(u.world, At(300, 0)), wide->GetNode());
}

TEST(PressRouting, PressOnUiIsCapturedFromTheGameForTheWholePress) {
    UiWorld u;
    int clicks = 0;
    CreateButton(u.world, "Btn", u.Root(), "", {0, 0}, {200, 100}, {1, 1, 1, 1}, [&] { ++clicks; });
    u.Down(At(0, 0));
    EXPECT_TRUE(u.finger->RawDown());
    EXPECT_FALSE(u.finger->Down());
    EXPECT_TRUE(u.ui->IsPointerOverUi(u.world));
    u.Move(At(400, 400));  // off the button: still not the game's
    EXPECT_FALSE(u.finger->Down());
    EXPECT_EQ(u.finger->SweptAngle(At(0, 0)), 0.0f);
    u.Up(At(400, 400));
    EXPECT_EQ(clicks, 0);

    // A press that starts off the UI is the game's, even when it moves over a button.
    u.Down(At(400, 400));
    EXPECT_TRUE(u.finger->Down());
    EXPECT_FALSE(u.ui->IsPointerOverUi(u.world));
    u.Move(At(0, 0));
    EXPECT_TRUE(u.finger->Down());
    u.Up(At(0, 0));
    EXPECT_EQ(clicks, 0);
}

TEST(PressRouting, ButtonClicksOnlyOnReleaseOverIt) {
    struct Case {
        const char* name;
        Vec2 release;
        bool leaveAndComeBack;
        int clicks;
    } cases[] = {
        {"release inside", At(90, 40), false, 1},
        {"release outside", At(300, 0), false, 0},
        {"out and back in", At(0, 0), true, 1},
    };
    for (auto& c : cases) {
        UiWorld u;
        int clicks = 0;
        auto* b = CreateButton(u.world, "Btn", u.Root(), "OK", {0, 0}, {200, 100}, {1, 1, 1, 1}, [&] { ++clicks; });
        u.Down(At(0, 0));
        EXPECT_EQ(clicks, 0) << c.name;  // nothing on the press itself
        EXPECT_TRUE(b->ShowsPressed()) << c.name;
        if (c.leaveAndComeBack) {
            u.Move(At(500, 0));
            EXPECT_FALSE(b->ShowsPressed()) << c.name;
        }
        u.Move(c.release);
        u.Up(c.release);
        EXPECT_EQ(clicks, c.clicks) << c.name;
        EXPECT_FALSE(b->ShowsPressed()) << c.name;
    }
}

TEST(PressRouting, ClickFromTheLabelBubblesAndDisabledButtonsStillBlock) {
    UiWorld u;
    int clicks = 0;
    auto* b = CreateButton(u.world, "Btn", u.Root(), "Play", {0, 0}, {300, 120}, {1, 1, 1, 1}, [&] { ++clicks; });
    b->GetNode()->Child(0)->GetComponent<Text>()->SetRaycastTarget(true);
    u.Tap(At(0, 0));
    EXPECT_EQ(clicks, 1);
    // Press and release within one frame still clicks.
    u.finger->PointerDown(At(10, 0));
    u.finger->PointerUp(At(10, 0));
    u.Step();
    EXPECT_EQ(clicks, 2);

    b->SetInteractable(false);
    u.Down(At(0, 0));
    EXPECT_FALSE(u.finger->Down());  // the maze does not turn under a locked button
    u.Up(At(0, 0));
    EXPECT_EQ(clicks, 2);
}

TEST(PressRouting, HandlersMayDestroyOrHideTheirButton) {
    UiWorld u;
    int second = 0;
    Button* b = nullptr;
    b = CreateButton(u.world, "Btn", u.Root(), "", {0, 0}, {200, 100}, {1, 1, 1, 1}, [&] {
        u.world.Destroy(b->GetNode());
        b->RemoveAllListeners();
    });
    b->AddListener([&] { ++second; });  // the copy taken for this click still runs it
    u.Tap(At(0, 0));
    EXPECT_EQ(second, 1);
    u.Step();
    EXPECT_EQ(u.ui->HitTest(u.world, At(0, 0)), nullptr);

    int clicks = 0;
    auto* hidden = CreateButton(u.world, "Hidden", u.Root(), "", {0, 0}, {200, 100}, {1, 1, 1, 1}, [&] { ++clicks; });
    u.Down(At(0, 0));
    hidden->GetNode()->SetActive(false);
    u.Step();
    EXPECT_EQ(u.ui->PressTarget(), nullptr);
    hidden->GetNode()->SetActive(true);
    u.Up(At(0, 0));
    EXPECT_EQ(clicks, 0);
}

TEST(PressRouting, MovingPressHandsOverFromButtonToScrollView) {
    UiWorld u;
    auto* view = CreateRect(u.world, "Shop", u.Root(), {0, 0}, {800, 600});
    auto* scroll = view->GetNode()->AddComponent<PagedScrollView>();
    auto* content = CreateRect(u.world, "Content", view->GetNode());
    for (int i = 0; i < 3; ++i) CreateRect(u.world, "Page", content->GetNode());
    scroll->SetContent(content);
    int clicks = 0;
    Node* page0 = content->GetNode()->Child(0);
    auto* item = CreateButton(u.world, "Item", page0, "", {0, 0}, {200, 200}, {1, 1, 1, 1}, [&] { ++clicks; });

    u.Down(At(0, 0));
    EXPECT_EQ(u.ui->PressTarget(), item->GetNode());
    u.Move(At(-10, 0));  // within the threshold: still the button's
    EXPECT_EQ(u.ui->PressTarget(), item->GetNode());
    u.Move(At(-450, 0));
    EXPECT_EQ(u.ui->PressTarget(), view->GetNode());
    EXPECT_FALSE(item->ShowsPressed());
    EXPECT_NEAR(scroll->ScrollPosition(), 450, 1e-3);  // measured from where the press began
    for (int i = 0; i < 30; ++i) u.Step();  // hold still: a slow release past half a page
    u.Up(At(-450, 0));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(scroll->CurrentPage(), 1);
}

TEST(SliderInput, ValueFollowsPressAndDragAlongTheTrack) {
    UiWorld u;
    auto* track = CreateRect(u.world, "Slider", u.Root(), {0, 0}, {400, 40});  // x from -200 to 200
    auto* slider = track->GetNode()->AddComponent<Slider>();
    auto* fill = CreateRect(u.world, "Fill", track->GetNode());
    fill->Stretch();
    slider->SetFillRect(fill);
    std::vector<float> seen;
    slider->AddListener([&](float v) { seen.push_back(v); });

    u.Down(At(-100, 0));
    EXPECT_NEAR(slider->Value(), 0.25f, 1e-4);
    EXPECT_NEAR(fill->ScreenRect().size.x, 100, 1e-2);
    u.Move(At(100, 300));  // vertical offset does not matter while held
    EXPECT_NEAR(slider->Value(), 0.75f, 1e-4);
    u.Move(At(900, 0));
    EXPECT_EQ(slider->Value(), 1.0f);
    u.Move(At(950, 0));  // still clamped: no new notification
    u.Up(At(950, 0));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen.back(), 1.0f);
    EXPECT_FALSE(u.finger->Down());

    struct Case {
        float min, max;
        bool whole;
        float pressX, expect;
    } ranges[] = {
        {0, 10, true, -100, 3},     // 2.5 rounds away from zero
        {-1, 1, false, 0, 0},
        {5, 5, false, 100, 5},      // an empty range stays put
    };
    for (auto& r : ranges) {
        slider->SetRange(r.min, r.max);
        slider->SetWholeNumbers(r.whole);
        u.Tap(At(r.pressX, 0));
        EXPECT_NEAR(slider->Value(), r.expect, 1e-4) << r.min << ".." << r.max;
    }
    slider->SetInteractable(false);
    slider->SetWholeNumbers(false);
    slider->SetRange(0, 1);
    float before = slider->Value();
    u.Tap(At(-190, 0));
    EXPECT_EQ(slider->Value(), before);
}
