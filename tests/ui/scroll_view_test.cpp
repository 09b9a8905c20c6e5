// The paged scroll view: pages laid out a view width apart, drag past half a page or flick to
// change page, snapping, clamping at the ends, and one page-changed call per change.
#include <gtest/gtest.h>

#include "ui_test_support.h"

using namespace engine;
using uitest::UiWorld;

namespace {

// Fixture shared by the tests: a view centred on the screen, its pages, and a record of each
// page-changed call. The listener captures `this`, so a Shop must stay where it was built.
struct Shop {
    UiWorld u;
    RectTransform* view = CreateRect(u.world, "Shop", u.Root(), {0, 0}, {800, 600});
    PagedScrollView* scroll = view->GetNode()->AddComponent<PagedScrollView>();
    RectTransform* content = CreateRect(u.world, "Content", view->GetNode());
    std::vector<int> changes;

    // Pages start at 10x10; the layout test expects 800x600, so their size has to come from the
    // scroll view.
    explicit Shop(int pages = 3) {
        for (int i = 0; i < pages; ++i)
            CreateImage(u.world, "Page", content->GetNode(), UiShape::Rect, {1, 1, 1, 1}, {0, 0}, {10, 10});
        scroll->SetContent(content);
        scroll->AddPageChangedListener([this](int p) { changes.push_back(p); });
    }
    // Counts child nodes, hidden ones included, so it can differ from the scroll view's page
    // number.
    RectTransform* Page(int i) { return content->GetNode()->Child(static_cast<size_t>(i))->GetComponent<RectTransform>(); }
    // Drags from the view's centre by dx over `frames` frames and releases on the last one.
    void Drag(float dx, int frames) {
        Vec2 start(540, 960);
        u.Down(start);
        // The last move already reaches start + dx, so the release adds no distance of its own.
        for (int f = 1; f <= frames; ++f) u.Move(start + Vec2(dx * static_cast<float>(f) / static_cast<float>(frames), 0));
        u.Up(start + Vec2(dx, 0));
    }
    // The cap of 120 steps makes an animation that never ends fail an expectation instead of
    // hanging the test.
    void Settle() {
        for (int i = 0; i < 120 && scroll->Animating(); ++i) u.Step();
    }
};

} // namespace

TEST(PagedScrollView, LaysOutPagesOneViewWidthApartAndClipsThem) {
    Shop s;
    EXPECT_EQ(s.scroll->PageCount(), 3);
    // The centred view's corner is at 540 - 400 = 140 and 960 - 300 = 660, so the pages start at x
    // = 140, 940 and 1740.
    for (int i = 0; i < 3; ++i)
        uitest::ExpectRect(s.Page(i)->ScreenRect(), 140 + 800.0f * static_cast<float>(i), 660, 800, 600);
    EXPECT_TRUE(s.view->ClipsChildren());
    s.scroll->SetPage(2, false);
    uitest::ExpectRect(s.Page(2)->ScreenRect(), 140, 660, 800, 600);
    EXPECT_EQ(s.u.ui->HitTest(s.u.world, {540, 960}), s.Page(2)->GetNode());
}

TEST(PagedScrollView, DragPastHalfOrFlickChangesThePageOnce) {
    // Half a page is 400: a slow 300 falls short and 450 passes it. The flicks cover only 150, but
    // at 50 per move against 7.5 for the slow 450.
    struct Case {
        const char* name;
        int startPage;
        float dx;  // finger movement; leftwards goes to later pages
        int frames;
        int page;
    } cases[] = {
        {"slow short drag snaps back", 1, -300, 60, 1},
        {"slow drag past half goes on", 1, -450, 60, 2},
        {"slow drag past half goes back", 1, 450, 60, 0},
        {"flick left", 1, -150, 3, 2},
        {"flick right", 1, 150, 3, 0},
        {"flick past the last page", 2, -150, 3, 2},
        {"drag beyond the first page", 0, 700, 60, 0},
    };
    for (auto& c : cases) {
        Shop s;
        s.scroll->SetPage(c.startPage, false);
        // Moving to the start page may itself have notified; only the drag's calls should count.
        s.changes.clear();
        s.Drag(c.dx, c.frames);
        EXPECT_EQ(s.scroll->CurrentPage(), c.page) << c.name;
        // Checked before settling: the page changes on release, not when the snap ends.
        if (c.page == c.startPage)
            EXPECT_TRUE(s.changes.empty()) << c.name;
        else
            EXPECT_EQ(s.changes, std::vector<int>{c.page}) << c.name;
        s.Settle();
        EXPECT_FALSE(s.scroll->Animating()) << c.name;
        EXPECT_NEAR(s.scroll->ScrollPosition(), 800.0f * static_cast<float>(c.page), 1e-3) << c.name;
        EXPECT_EQ(s.changes.size(), c.page == c.startPage ? 0u : 1u) << c.name;  // not again while snapping
    }
}

TEST(PagedScrollView, ContentResistsBeyondTheEnds) {
    Shop s;
    s.u.Down({540, 960});
    s.u.Move({840, 960});
    EXPECT_NEAR(s.scroll->ScrollPosition(), -100, 1e-3);  // a third of the finger's 300
    s.u.Up({840, 960});
    s.Settle();
    EXPECT_NEAR(s.scroll->ScrollPosition(), 0, 1e-3);
}

TEST(PagedScrollView, SetPageClampsAnimatesAndNotifiesOnlyOnChange) {
    Shop s;
    // 7 clamps to the last page, 2, whose resting position is 2 * 800 = 1600. The page number
    // changes at once while the position is still on its way.
    s.scroll->SetPage(7, true);
    EXPECT_EQ(s.scroll->CurrentPage(), 2);
    EXPECT_EQ(s.changes, std::vector<int>{2});
    EXPECT_TRUE(s.scroll->Animating());
    s.u.Step();
    float mid = s.scroll->ScrollPosition();
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 1600);
    s.Settle();
    EXPECT_NEAR(s.scroll->ScrollPosition(), 1600, 1e-3);
    // Already on page 2, so this adds no call; -3 then clamps to 0 and adds the second one.
    s.scroll->SetPage(2, true);
    s.scroll->SetPage(-3, false);
    EXPECT_EQ(s.changes, (std::vector<int>{2, 0}));
    EXPECT_EQ(s.scroll->ScrollPosition(), 0);
    EXPECT_FALSE(s.scroll->Animating());
}

TEST(PagedScrollView, HiddenPagesDoNotCount) {
    Shop s(4);
    s.content->GetNode()->Child(1)->SetActive(false);
    // Children 0, 2 and 3 remain as pages 0 to 2, so 3 clamps to 2, which is child 3.
    s.scroll->SetPage(3, false);
    EXPECT_EQ(s.scroll->PageCount(), 3);
    EXPECT_EQ(s.scroll->CurrentPage(), 2);
    uitest::ExpectRect(s.Page(3)->ScreenRect(), 140, 660, 800, 600);
}
