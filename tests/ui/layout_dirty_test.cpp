// The layout pass visits only what changed. After every kind of change it must leave exactly
// what a full top-down sync of every rect gives: each case changes something, lays out once,
// then checks that a full sync moves nothing.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ui_test_support.h"

using namespace engine;

namespace {

struct Tree {
    uitest::UiWorld u{1080, 1920};
    RectTransform* panel = nullptr;   // stretched with insets
    RectTransform* bar = nullptr;     // top edge of the panel, full width
    RectTransform* icon = nullptr;    // right end of the bar
    RectTransform* hidden = nullptr;  // under an inactive holder
    RectTransform* other = nullptr;   // a second branch to move things into
    Node* holder = nullptr;

    Tree() {
        panel = CreateRect(u.world, "Panel", u.Root());
        panel->Stretch(40, 60, 40, 200);
        bar = CreateRect(u.world, "Bar", panel->GetNode());
        bar->Set({0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {-20, 150});
        icon = CreateRect(u.world, "Icon", bar->GetNode());
        icon->Set({1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-12, 0}, {100, 100});
        holder = CreateRect(u.world, "Holder", panel->GetNode())->GetNode();
        holder->GetComponent<RectTransform>()->Stretch();
        hidden = CreateRect(u.world, "Hidden", holder);
        hidden->Set({0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {-100, 80});
        other = CreateRect(u.world, "Other", u.Root(), {0, -500}, {600, 300});
        holder->SetActive(false);
        u.Step();
    }

    std::vector<RectTransform*> All() const { return u.Root()->GetComponentsInChildren<RectTransform>(true); }
    std::vector<Vec3> Positions() const {
        std::vector<Vec3> out;
        for (auto* rt : All()) out.push_back(rt->GetNode()->LocalPosition());
        return out;
    }
};

// Every rect synced from the root down, as the layout did before it skipped anything.
std::vector<Vec3> FullSync(Tree& t) {
    std::function<void(Node*)> down = [&](Node* n) {
        if (!n->ActiveInTree()) return;
        if (auto* rt = n->GetComponent<RectTransform>()) rt->Sync();
        for (Node* c : n->Children()) down(c);
    };
    down(t.u.Root());
    return t.Positions();
}

} // namespace

TEST(LayoutChanges, LayingOutOnlyWhatChangedGivesWhatAFullSyncGives) {
    struct Case {
        const char* what;
        std::function<void(Tree&)> change;
    };
    const Case cases[] = {
        {"a parent's size", [](Tree& t) { t.panel->SetSizeDelta({-300, -500}); }},
        {"a parent's anchors", [](Tree& t) { t.bar->SetAnchors({0.2f, 0.9f}, {0.8f, 1}); }},
        {"a parent's pivot", [](Tree& t) { t.bar->SetPivot({0, 0}); }},
        {"the screen size", [](Tree& t) { t.u.ui->SetScreenSize(1440, 1920); }},
        {"a node moved by hand", [](Tree& t) { t.icon->GetNode()->SetLocalPosition({5, 7, 0}); }},
        {"a parent moved by hand", [](Tree& t) { t.bar->GetNode()->SetPosition({300, 900, 0}); }},
        {"reparenting", [](Tree& t) { t.icon->GetNode()->SetParent(t.other->GetNode(), false); }},
        {"a rect changed while inactive, then shown",
         [](Tree& t) {
             t.panel->SetSizeDelta({-200, -200});
             t.u.Step();
             t.holder->SetActive(true);
         }},
        {"a new rect under a laid out one", [](Tree& t) { CreateRect(t.u.world, "New", t.icon->GetNode(), {3, 4}, {10, 10}); }},
    };
    for (const Case& c : cases) {
        Tree t;
        const std::vector<Vec3> before = t.Positions();
        c.change(t);
        t.u.Step();
        const std::vector<Vec3> laidOut = t.Positions();
        EXPECT_EQ(laidOut, FullSync(t)) << c.what;
        EXPECT_NE(laidOut, before) << c.what << ": the case changed nothing it could check";
    }
}

TEST(LayoutChanges, MarksClimbToTheCanvasAndALayoutClearsThem) {
    Tree t;
    t.u.Step();
    // A quiet frame: nothing on the laid out branches stays marked.
    EXPECT_FALSE(t.bar->GetNode()->LayoutStale());
    EXPECT_FALSE(t.other->GetNode()->LayoutStale());
    t.icon->GetNode()->SetLocalPosition({1, 2, 0});
    EXPECT_TRUE(t.bar->GetNode()->LayoutStale());
    EXPECT_TRUE(t.u.Root()->LayoutStale());
    EXPECT_FALSE(t.other->GetNode()->LayoutStale());
    t.u.Step();
    EXPECT_FALSE(t.bar->GetNode()->LayoutStale());
    EXPECT_FALSE(t.icon->GetNode()->LayoutStale());
    // A branch changed while hidden keeps its mark (and its ancestors theirs) until it is shown.
    t.hidden->GetNode()->SetLocalPosition({9, 9, 0});
    t.u.Step();
    EXPECT_TRUE(t.hidden->GetNode()->LayoutStale());
    EXPECT_TRUE(t.panel->GetNode()->LayoutStale());
    t.holder->SetActive(true);
    t.u.Step();
    EXPECT_FALSE(t.panel->GetNode()->LayoutStale());
    EXPECT_FALSE(t.hidden->GetNode()->LayoutStale());
}
