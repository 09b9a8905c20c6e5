// UI effects on a headless world with the tween system: the start state each effect sets at
// once, the value halfway (the ease is applied), the end state, and the element fades' search.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/core/world.h"
#include "engine/tween/tween_manager.h"
#include "engine/tween/tweens.h"
#include "engine/ui/ui.h"
#include "game/ui/ui_effector.h"

using namespace engine;

namespace {

// One second, stepped by quarters in Run. Both are exact in binary floating point, so halfway and
// the end fall exactly on a frame.
constexpr float kDur = 1.0f;

// Each test gets a fresh world. The world is declared first because the tween manager and the
// canvas are both taken from it.
struct EffectWorld : ::testing::Test {
    World world;
    TweenManager& tweens = TweenManager::Of(world);
    Canvas* canvas = CreateCanvas(world, "Canvas");

    // The defaults are the resting state the tests count from: position (100, 50) and alpha 0.8. A
    // null parent means the canvas.
    Image* MakeImage(const std::string& name, Node* parent, const Color& c = {0.2f, 0.4f, 0.6f, 0.8f}) {
        return CreateImage(world, name, parent ? parent : canvas->GetNode(), UiShape::Rect, c, {100, 50}, {200, 100});
    }
    Text* MakeText(const std::string& name, Node* parent, const Color& c = {0.9f, 0.8f, 0.7f, 0.6f}) {
        return CreateText(world, name, parent ? parent : canvas->GetNode(), "文字", 40, {0, 0}, {200, 60}, c);
    }
    // Steps whole frames until the time is used up. The small margin keeps a rounding error from
    // adding a frame: 0.5 takes two steps of 0.25. A time that is no multiple of dt runs over, so
    // 0.3 also takes two.
    void Run(float seconds, float dt = 0.25f) {
        for (float t = 0; t < seconds - 1e-4f; t += dt) world.Frame(dt);
    }
};

// This and the next two helpers pack a colour, a scale or a position into a Vec4, with zeros in
// the unused places, so that one table and one comparison serve every effect.
Vec4 ColorOf(const Graphic* g) { return {g->GetColor().r, g->GetColor().g, g->GetColor().b, g->GetColor().a}; }
Vec4 ScaleOf(const Node* n) { return {n->LocalScale(), 0}; }
Vec4 AnchoredOf(const Node* n) {
    Vec2 p = n->GetComponent<RectTransform>()->AnchoredPosition();
    return {p.x, p.y, 0, 0};
}

void ExpectNear(const Vec4& got, const Vec4& want, const char* what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << what << " component " << i;
}

} // namespace

// Every property effect, run with a linear ease so that halfway lies midway between the ends.
TEST_F(EffectWorld, PropertyEffectsStartHalfwayAndEnd) {
    // One effect to try. prepare puts the node in its initial state, make starts the effect, and
    // probe reads the property that start and end describe.
    struct Case {
        const char* name;
        std::function<void(Node*)> prepare;
        std::function<Tween(Node*)> make;
        std::function<Vec4(Node*)> probe;
        Vec4 start, end;
    };
    auto image = [](Node* n) { return n->GetComponent<Image>(); };
    auto text = [](Node* n) { return n->GetComponent<Text>(); };
    // The returned lambda holds its own copy of s, since it is called long after scaleTo has
    // returned.
    auto scaleTo = [](Vec3 s) { return [s](Node* n) { n->SetLocalScale(s); }; };
    auto nothing = [](Node*) {};
    auto colorProbe = [image](Node* n) { return ColorOf(image(n)); };
    auto textProbe = [text](Node* n) { return ColorOf(text(n)); };
    const Ease L = Ease::Linear;
    // The numbers follow from the resting state. Sliding in right by -250 starts at 100 + 250 =
    // 350, and by 250 at 100 - 250 = -150; both end at 100. A fade in ends at the alpha found when
    // it was called, so an invisible image stays invisible. The full zooms run between 0 and 1
    // whatever the scale was, which is why zooming out from 0.5 starts at 1. The one-axis zooms
    // out start from the current scale, here 2.
    const Case cases[] = {
        {"FadeInImage", nothing, [&](Node* n) { return UIEffector::FadeInImage(image(n), kDur, L); }, colorProbe,
         {0.2f, 0.4f, 0.6f, 0}, {0.2f, 0.4f, 0.6f, 0.8f}},
        {"FadeInImage of an invisible image",
         [image](Node* n) { image(n)->SetAlpha(0); },
         [&](Node* n) { return UIEffector::FadeInImage(image(n), kDur, L); }, colorProbe,
         {0.2f, 0.4f, 0.6f, 0}, {0.2f, 0.4f, 0.6f, 0}},
        {"FadeOutImage", nothing, [&](Node* n) { return UIEffector::FadeOutImage(image(n), kDur, L); }, colorProbe,
         {0.2f, 0.4f, 0.6f, 0.8f}, {0.2f, 0.4f, 0.6f, 0}},
        {"FadeInText", nothing, [&](Node* n) { return UIEffector::FadeInText(text(n), kDur, L); }, textProbe,
         {0.9f, 0.8f, 0.7f, 0}, {0.9f, 0.8f, 0.7f, 0.6f}},
        {"FadeOutText", nothing, [&](Node* n) { return UIEffector::FadeOutText(text(n), kDur, L); }, textProbe,
         {0.9f, 0.8f, 0.7f, 0.6f}, {0.9f, 0.8f, 0.7f, 0}},
        {"ZoomInElement from 2,3,4", scaleTo({2, 3, 4}),
         [&](Node* n) { return UIEffector::ZoomInElement(n, kDur, L); }, ScaleOf, {0, 0, 0, 0}, {1, 1, 1, 0}},
        {"ZoomOutElement from 0.5", scaleTo({0.5f, 0.5f, 0.5f}),
         [&](Node* n) { return UIEffector::ZoomOutElement(n, kDur, L); }, ScaleOf, {1, 1, 1, 0}, {0, 0, 0, 0}},
        {"ZoomInYElement keeps x and z", scaleTo({2, 2, 3}),
         [&](Node* n) { return UIEffector::ZoomInYElement(n, kDur, L); }, ScaleOf, {2, 0, 3, 0}, {2, 1, 3, 0}},
        {"ZoomInXElement keeps y and z", scaleTo({2, 2, 3}),
         [&](Node* n) { return UIEffector::ZoomInXElement(n, kDur, L); }, ScaleOf, {0, 2, 3, 0}, {1, 2, 3, 0}},
        {"ZoomOutYElement", scaleTo({2, 2, 3}),
         [&](Node* n) { return UIEffector::ZoomOutYElement(n, kDur, L); }, ScaleOf, {2, 2, 3, 0}, {2, 0, 3, 0}},
        {"ZoomOutXElement", scaleTo({2, 2, 3}),
         [&](Node* n) { return UIEffector::ZoomOutXElement(n, kDur, L); }, ScaleOf, {2, 2, 3, 0}, {0, 2, 3, 0}},
        {"SlideInRightElement -250 comes from the right", nothing,
         [&](Node* n) { return UIEffector::SlideInRightElement(n, -250, kDur, L); }, AnchoredOf,
         {350, 50, 0, 0}, {100, 50, 0, 0}},
        {"SlideInRightElement 250 comes from the left", nothing,
         [&](Node* n) { return UIEffector::SlideInRightElement(n, 250, kDur, L); }, AnchoredOf,
         {-150, 50, 0, 0}, {100, 50, 0, 0}},
        {"SlideInLeftElement", nothing, [&](Node* n) { return UIEffector::SlideInLeftElement(n, 250, kDur, L); },
         AnchoredOf, {350, 50, 0, 0}, {100, 50, 0, 0}},
        // A fractional offset: halfway must not snap to a whole unit.
        {"SlideInUpElement", nothing, [&](Node* n) { return UIEffector::SlideInUpElement(n, 300.5f, kDur, L); },
         AnchoredOf, {100, -250.5f, 0, 0}, {100, 50, 0, 0}},
        {"SlideInDownElement", nothing, [&](Node* n) { return UIEffector::SlideInDownElement(n, 300, kDur, L); },
         AnchoredOf, {100, 350, 0, 0}, {100, 50, 0, 0}},
        {"SlideOutUpElement", nothing, [&](Node* n) { return UIEffector::SlideOutUpElement(n, 200, kDur, L); },
         AnchoredOf, {100, 50, 0, 0}, {100, 250, 0, 0}},
        {"SlideOutDownElement", nothing, [&](Node* n) { return UIEffector::SlideOutDownElement(n, 200, kDur, L); },
         AnchoredOf, {100, 50, 0, 0}, {100, -150, 0, 0}},
        {"SlideOutRightElement", nothing,
         [&](Node* n) { return UIEffector::SlideOutRightElement(n, 200, kDur, L); }, AnchoredOf, {100, 50, 0, 0},
         {300, 50, 0, 0}},
        {"SlideOutLeftElement", nothing, [&](Node* n) { return UIEffector::SlideOutLeftElement(n, 200, kDur, L); },
         AnchoredOf, {100, 50, 0, 0}, {-100, 50, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = MakeImage(c.name, nullptr)->GetNode();
        // The node carries both an image and a text, so the same setup serves the image, text,
        // scale and slide cases.
        n->AddComponent<Text>("9", 40, Color{0.9f, 0.8f, 0.7f, 0.6f});
        c.prepare(n);
        Tween t = c.make(n);
        ASSERT_TRUE(t);
        // Read before any frame has run: the effect must set its start state during the call, or
        // the element would be drawn once at rest before it jumps.
        ExpectNear(c.probe(n), c.start, "start");
        Run(kDur / 2);
        // For the slide by 300.5 the midpoint is (-250.5 + 50) / 2 = -100.25. A value snapped to
        // whole units would miss it by 0.25, far outside the tolerance.
        ExpectNear(c.probe(n), (c.start + c.end) * 0.5f, "halfway");
        Run(kDur / 2);
        ExpectNear(c.probe(n), c.end, "end");
        EXPECT_TRUE(t.IsComplete());
    }
}

// A slide in takes the position it finds as its destination. The first call starts at 100 - 250 =
// -150 and is killed there. The second takes -150 as its end and starts at -400, so the panel
// never gets back to 100. A caller that restarts a slide has to restore the position first.
TEST_F(EffectWorld, SlideInStartedWhileDisplacedEndsDisplaced) {
    Node* n = MakeImage("Panel", nullptr)->GetNode();
    UIEffector::SlideInRightElement(n, 250, kDur, Ease::OutQuad).Kill();  // left at x = -150
    UIEffector::SlideInRightElement(n, 250, kDur, Ease::OutQuad);
    EXPECT_FLOAT_EQ(AnchoredOf(n).x, -400);
    Run(kDur);
    EXPECT_FLOAT_EQ(AnchoredOf(n).x, -150);
}

TEST_F(EffectWorld, RotationsIgnoreTheEaseAndRotateInLeftTurnsHalfATurn) {
    Node* n = MakeImage("Wheel", nullptr)->GetNode();
    // The tilt of 40 is there to be overwritten: rotating in begins at 180 whatever the angle was.
    n->SetEuler({0, 0, 40});
    Tween t = UIEffector::RotateInLeftElement(n, kDur, Ease::Linear);
    EXPECT_NEAR(n->Euler().z, 180, 1e-3f);
    // A quarter of the time under the default OutQuad: 0.4375 of the way from 180 up to 360.
    Run(0.25f);
    // OutQuad at a quarter of the time gives 1 - 0.75 * 0.75 = 0.4375, so the angle is 258.75. The
    // linear ease that was passed in would give 225, which shows it was not used.
    EXPECT_NEAR(n->Euler().z, 180 + 0.4375f * 180, 0.05f);
    EXPECT_EQ(t.GetEase(), kDefaultEase);
    Run(0.75f);
    EXPECT_TRUE(t.IsComplete());
    // Compared as rotations and not as Euler angles, because a full turn may read as 0 or as 360.
    EXPECT_NEAR(AngleBetween(n->Rotation(), Quat(1, 0, 0, 0)), 0, 0.05f);

    Tween right = UIEffector::RotateInRightElement(n, kDur, Ease::InBack);
    EXPECT_NEAR(AngleBetween(n->Rotation(), FromEuler({0, 0, 180})), 0, 0.05f);
    Run(0.25f);
    // What is left of the half turn is 180 * 0.5625 = 101.25 degrees. AngleBetween gives only the
    // size of the angle, so this check does not depend on the direction of the turn.
    EXPECT_NEAR(AngleBetween(n->Rotation(), Quat(1, 0, 0, 0)), 180 * (1 - 0.4375f), 0.1f);
    EXPECT_EQ(right.GetEase(), kDefaultEase);
    Run(0.75f);
    EXPECT_NEAR(AngleBetween(n->Rotation(), Quat(1, 0, 0, 0)), 0, 0.05f);

    // Rotate outs set nothing first and end half a turn away.
    n->SetEuler({0, 0, 30});
    UIEffector::RotateOutLeftElement(n, kDur, Ease::Linear);
    EXPECT_NEAR(n->Euler().z, 30, 1e-3f);
    Run(kDur);
    // The end is relative to where the node stood: 30 + 180 = 210.
    EXPECT_NEAR(AngleBetween(n->Rotation(), FromEuler({0, 0, 210})), 0, 0.05f);
}

TEST_F(EffectWorld, FadeInElementReachesActiveDescendantsOnly) {
    Image* root = MakeImage("Panel", nullptr);
    Node* row = MakeImage("Row", root->GetNode())->GetNode();
    Text* label = MakeText("Label", row);
    Image* hidden = MakeImage("Hidden", root->GetNode());
    hidden->GetNode()->SetActive(false);
    // This label is active itself, but its parent is not, so the fade must pass it by as well.
    Text* hiddenLabel = MakeText("HiddenLabel", hidden->GetNode());
    Image* rowImage = row->GetComponent<Image>();

    Sequence s = UIEffector::FadeInElement(root->GetNode(), kDur, Ease::Linear);
    // Three graphics fade, yet the sequence lasts one duration: the fades run together and not one
    // after another.
    EXPECT_FLOAT_EQ(s.Duration(), kDur);
    EXPECT_FLOAT_EQ(root->Alpha(), 0);
    EXPECT_FLOAT_EQ(rowImage->Alpha(), 0);
    EXPECT_FLOAT_EQ(label->Alpha(), 0);
    EXPECT_FLOAT_EQ(hidden->Alpha(), 0.8f);
    EXPECT_FLOAT_EQ(hiddenLabel->Alpha(), 0.6f);
    Run(kDur / 2);
    // Each graphic returns to its own alpha, so the label is at half of 0.6 while the images head
    // for 0.8.
    EXPECT_NEAR(label->Alpha(), 0.3f, 1e-4f);
    Run(kDur / 2);
    EXPECT_TRUE(s.IsComplete());
    EXPECT_FLOAT_EQ(root->Alpha(), 0.8f);
    EXPECT_FLOAT_EQ(rowImage->Alpha(), 0.8f);
    EXPECT_FLOAT_EQ(label->Alpha(), 0.6f);
}

TEST_F(EffectWorld, FadeInElementWithoutGraphicsCompletesAtOnce) {
    Node* empty = CreateRect(world, "Empty", canvas->GetNode())->GetNode();
    bool done = false;
    Sequence s = UIEffector::FadeInElement(empty, kDur, Ease::OutQuad);
    // The callback is attached after the empty sequence was returned and must still fire. So
    // completion has to wait for the next frame and not happen inside the call.
    s.OnComplete([&] { done = true; });
    EXPECT_FLOAT_EQ(s.Duration(), 0);
    world.Frame(1.0f / 60);
    EXPECT_TRUE(done);
}

TEST_F(EffectWorld, FadeOutElementFadesItsOwnGraphics) {
    // Own image and text, no descendants; once active, once inactive (the search skips it then).
    for (bool active : {true, false}) {
        SCOPED_TRACE(active ? "active" : "inactive");
        Image* img = MakeImage("Badge", nullptr);
        Text* txt = img->GetNode()->AddComponent<Text>("7", 40, Color{1, 1, 1, 0.9f});
        // Switched before the effect starts, because that is when the graphics are looked up. In
        // the inactive pass the tweens must still advance, as the checks below are the same for
        // both.
        img->GetNode()->SetActive(active);
        Sequence s = UIEffector::FadeOutElement(img->GetNode(), kDur, Ease::Linear);
        EXPECT_FLOAT_EQ(img->Alpha(), 0.8f);  // nothing set before the tween
        Run(kDur / 2);
        EXPECT_NEAR(img->Alpha(), 0.4f, 1e-4f);
        // Half of the text's own 0.9, while the image on the same node is at half of 0.8.
        EXPECT_NEAR(txt->Alpha(), 0.45f, 1e-4f);
        Run(kDur / 2);
        EXPECT_FLOAT_EQ(img->Alpha(), 0);
        EXPECT_FLOAT_EQ(txt->Alpha(), 0);
        // Fading touches alpha alone and leaves the colour as it was.
        EXPECT_EQ(img->GetColor().r, 0.2f);
        EXPECT_TRUE(s.IsComplete());
    }
}

TEST_F(EffectWorld, DestroyedElementDropsItsTweens) {
    Image* img = MakeImage("Gone", nullptr);
    Node* n = img->GetNode();
    Tween zoom = UIEffector::ZoomInElement(n, kDur, Ease::OutBack);
    Tween slide = UIEffector::SlideInUpElement(n, 100, kDur, Ease::OutQuad);
    Sequence fade = UIEffector::FadeInElement(n, kDur, Ease::OutQuad);
    Sequence outer = tweens.NewSequence();
    // The fade becomes a child of a sequence the caller owns, so destroying the node takes away
    // the child's target but not the outer sequence.
    outer.Insert(0, fade);
    Run(0.25f);
    world.Destroy(n);
    // Together with the quarter second before, this passes the one-second end of the outer
    // sequence.
    Run(kDur);
    EXPECT_FALSE(zoom.IsActive());
    EXPECT_FALSE(slide.IsActive());
    // A tween whose node is gone is dropped, not finished: it is neither active nor complete, so
    // the two states have to be told apart.
    EXPECT_FALSE(zoom.IsComplete());
    // The caller's own sequence keeps its timeline and still ends.
    EXPECT_TRUE(outer.IsComplete());
}

TEST_F(EffectWorld, MissingElementLogsAndGivesNoTween) {
    // The result converts to false, so a caller can test it before using the tween.
    EXPECT_FALSE(UIEffector::ZoomInElement(nullptr, kDur, Ease::Linear));
    EXPECT_FALSE(UIEffector::FadeInImage(nullptr, kDur, Ease::Linear));
    // A node without a rect cannot slide.
    Node* plain = world.CreateNode("Plain");
    // CreateNode gives no RectTransform, unlike CreateRect, so there is no anchored position to
    // move.
    EXPECT_FALSE(UIEffector::SlideInUpElement(plain, 10, kDur, Ease::Linear));
}
