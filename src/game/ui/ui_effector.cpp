// UI effect builders on the engine's tweens.
//
// Every tween is bound to the node it animates, so a destroyed element drops its tweens (and
// tween::Kill(node) reaches them). The getters and setters also hold the animated component's
// lifetime token: a component removed on its own leaves the tween harmless until it ends.
#include "game/ui/ui_effector.h"

#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/tween/tween_manager.h"
#include "engine/tween/tweens.h"
#include "engine/ui/rect_transform.h"
#include "game/ui/set_utils.h"

using engine::Color;
using engine::Ease;
using engine::Node;
using engine::RectTransform;
using engine::Sequence;
using engine::Tween;
using engine::Vec2;
using engine::Vec3;

namespace {

// Colour tween of an image or text label to `end`, bound to the graphic's node.
Tween ColorTo(engine::Graphic* g, const Color& end, float duration, Ease ease) {
    std::weak_ptr<void> life = g->Life();
    // The getter keeps the last colour it read and returns that once the component is gone. It is
    // mutable because it updates its own captured copy.
    auto get = [g, life, last = g->GetColor()]() mutable {
        if (!life.expired()) last = g->GetColor();
        return last;
    };
    auto set = [g, life](const Color& c) {
        if (!life.expired()) g->SetColor(c);
    };
    Tween t = engine::TweenManager::Of(g->GetNode()->GetWorld()).To(get, set, end, duration);
    t.SetEase(ease).SetTarget(g->GetNode());
    return t;
}

Tween FadeIn(engine::Graphic* g, float duration, Ease ease) {
    // The alpha at the time of the call becomes the goal. A label at 0.6 drops to 0 at once and
    // rises back to 0.6; a graphic already at 0 stays at 0, so its alpha has to be set before
    // fading it in.
    const float a0 = g->GetColor().a;
    g->SetColor(SetUtils::ColorSetA(g->GetColor(), 0));
    return ColorTo(g, SetUtils::ColorSetA(g->GetColor(), a0), duration, ease);
}

Tween FadeOut(engine::Graphic* g, float duration, Ease ease) {
    // Only the alpha goes to 0; red, green and blue are kept, and the node stays active.
    return ColorTo(g, SetUtils::ColorSetA(g->GetColor(), 0), duration, ease);
}

// Logs and returns null both for a missing element and for one without a rect; the slides then
// return an empty tween. The op text is the public method's name, so the log tells which call
// failed.
RectTransform* RectOf(Node* element, const char* op) {
    if (!element) {
        engine::Log::Error("UIEffector.", op, ": no element");
        return nullptr;
    }
    auto* rt = element->GetComponent<RectTransform>();
    if (!rt) engine::Log::Error("UIEffector.", op, ": ", element->Name(), " has no rect");
    return rt;
}

// Tween of one coordinate of the anchored position (0 = x, 1 = y) to `end`, never snapped.
Tween AnchoredAxisTo(RectTransform* rt, int axis, float end, float duration, Ease ease) {
    std::weak_ptr<void> life = rt->Life();
    auto get = [rt, life, axis, last = rt->AnchoredPosition()[axis]]() mutable {
        if (!life.expired()) last = rt->AnchoredPosition()[axis];
        return last;
    };
    auto set = [rt, life, axis](float v) {
        if (life.expired()) return;
        // The position is read afresh at each step and only one axis replaced, so a tween on the
        // other axis can run at the same time without being overwritten.
        Vec2 p = rt->AnchoredPosition();
        p[axis] = v;
        rt->SetAnchoredPosition(p);
    };
    Tween t = engine::TweenManager::Of(rt->GetNode()->GetWorld()).To(get, set, end, duration);
    t.SetEase(ease).SetTarget(rt->GetNode());
    return t;
}

// Slide in: displace by -sign*offset at once, then tween back to where the element was.
Tween SlideIn(Node* element, int axis, float signedOffset, float duration, Ease ease, const char* op) {
    RectTransform* rt = RectOf(element, op);
    if (!rt) return {};
    Vec2 p = rt->AnchoredPosition();
    // With y = 100 and an offset of 50 the element jumps to 50 and the tween ends at 100. A signed
    // offset of -50 starts it at 150 instead, with the same end.
    p[axis] -= signedOffset;
    rt->SetAnchoredPosition(p);
    // Read back after the move, so adding the offset gives the original place again.
    const float end = rt->AnchoredPosition()[axis] + signedOffset;
    return AnchoredAxisTo(rt, axis, end, duration, ease);
}

Tween SlideOut(Node* element, int axis, float signedOffset, float duration, Ease ease, const char* op) {
    RectTransform* rt = RectOf(element, op);
    if (!rt) return {};
    // Starts where the element stands and leaves it displaced: x = 100 with an offset of 50 ends
    // at 150. Nothing moves it back afterwards.
    return AnchoredAxisTo(rt, axis, rt->AnchoredPosition()[axis] + signedOffset, duration, ease);
}

// The check for effects that need just a node; the slides use RectOf because they also need its
// rect.
bool HasNode(Node* element, const char* op) {
    if (element) return true;
    engine::Log::Error("UIEffector.", op, ": no element");
    return false;
}

Tween ZoomAxisIn(Node* element, int axis, float duration, Ease ease) {
    Vec3 s = element->LocalScale();
    // The axis is flattened at once, before the tween's first step, so the element doesn't flash
    // at full size. It grows to 1 whatever its scale was before, and the other axes keep theirs.
    s[axis] = 0;
    element->SetLocalScale(s);
    Tween t = engine::tween::ScaleAxis(element, axis, 1.0f, duration);
    t.SetEase(ease);
    return t;
}

Tween ZoomAxisOut(Node* element, int axis, float duration, Ease ease) {
    // Shrinks from the current scale, with no reset to 1 first.
    Tween t = engine::tween::ScaleAxis(element, axis, 0.0f, duration);
    t.SetEase(ease);
    return t;
}

// The rotations run with the tween library's default easing: the caller's ease is not applied.
Tween RotateIn(Node* element, float endZ, engine::RotateMode mode, float duration) {
    const Vec3 e = element->Euler();
    // The element is turned to z = 180 at once, with x and y kept for the start. The goal has x
    // and y at 0, so a tilt on those axes is turned away during the tween.
    element->SetEuler({e.x, e.y, 180.0f});
    return engine::tween::Rotate(element, {0, 0, endZ}, duration, mode, engine::Space::World);
}

Tween RotateOut(Node* element, float dz, float duration) {
    const Vec3 e = element->Euler();
    // The goal is relative to the current angle and keeps x and y: z = 30 with dz = -180 aims at
    // -150.
    return engine::tween::Rotate(element, {e.x, e.y, e.z + dz}, duration, engine::RotateMode::Shortest,
                                 engine::Space::World);
}

} // namespace

Tween UIEffector::FadeInImage(engine::Image* image, float duration, Ease ease) {
    // A missing image is logged and gives an empty tween; the text and fade-out variants do the
    // same.
    if (!image) {
        engine::Log::Error("UIEffector.FadeInImage: no image");
        return {};
    }
    return FadeIn(image, duration, ease);
}

Tween UIEffector::FadeInText(engine::Text* text, float duration, Ease ease) {
    if (!text) {
        engine::Log::Error("UIEffector.FadeInText: no text");
        return {};
    }
    return FadeIn(text, duration, ease);
}

Tween UIEffector::FadeOutImage(engine::Image* image, float duration, Ease ease) {
    if (!image) {
        engine::Log::Error("UIEffector.FadeOutImage: no image");
        return {};
    }
    return FadeOut(image, duration, ease);
}

Tween UIEffector::FadeOutText(engine::Text* text, float duration, Ease ease) {
    if (!text) {
        engine::Log::Error("UIEffector.FadeOutText: no text");
        return {};
    }
    return FadeOut(text, duration, ease);
}

Sequence UIEffector::FadeInElement(Node* element, float duration, Ease ease) {
    if (!HasNode(element, "FadeInElement")) return {};
    Sequence seq = engine::TweenManager::Of(element->GetWorld()).NewSequence();
    // Everything is inserted at time 0, so all parts fade together and the whole lasts one
    // duration. Inactive children are skipped, and each graphic returns to its own alpha, so a
    // half-transparent panel ends half-transparent.
    for (auto* img : element->GetComponentsInChildren<engine::Image>(false)) seq.Insert(0, FadeInImage(img, duration, ease));
    for (auto* txt : element->GetComponentsInChildren<engine::Text>(false)) seq.Insert(0, FadeInText(txt, duration, ease));
    return seq;
}

Sequence UIEffector::FadeOutElement(Node* element, float duration, Ease ease) {
    if (!HasNode(element, "FadeOutElement")) return {};
    Sequence seq = engine::TweenManager::Of(element->GetWorld()).NewSequence();
    // Fades the graphics in the active part of the tree, all starting at time 0. The nodes
    // themselves stay active when the sequence ends.
    for (auto* img : element->GetComponentsInChildren<engine::Image>(false)) seq.Insert(0, FadeOutImage(img, duration, ease));
    for (auto* txt : element->GetComponentsInChildren<engine::Text>(false)) seq.Insert(0, FadeOutText(txt, duration, ease));
    // The element's own graphics too, which the search above skips when the element itself is
    // inactive. One found already gets no second tween: two tweens on one colour would fight.
    auto* ownImg = element->GetComponent<engine::Image>();
    if (ownImg && !element->ActiveInTree()) seq.Insert(0, FadeOutImage(ownImg, duration, ease));
    auto* ownTxt = element->GetComponent<engine::Text>();
    if (ownTxt && !element->ActiveInTree()) seq.Insert(0, FadeOutText(ownTxt, duration, ease));
    return seq;
}

Tween UIEffector::ZoomInElement(Node* element, float duration, Ease ease) {
    if (!HasNode(element, "ZoomInElement")) return {};
    // Hidden at once, then grown to a scale of 1 on all axes; a different scale set earlier is not
    // restored.
    element->SetLocalScale(Vec3(0.0f));
    Tween t = engine::tween::Scale(element, Vec3(1.0f), duration);
    t.SetEase(ease);
    return t;
}

Tween UIEffector::ZoomOutElement(Node* element, float duration, Ease ease) {
    if (!HasNode(element, "ZoomOutElement")) return {};
    // Put back to full size first, so the shrink always begins at 1. The single-axis zooms out
    // begin at the current scale instead.
    element->SetLocalScale(Vec3(1.0f));
    Tween t = engine::tween::Scale(element, Vec3(0.0f), duration);
    t.SetEase(ease);
    return t;
}

Tween UIEffector::ZoomInYElement(Node* element, float duration, Ease ease) {
    if (!HasNode(element, "ZoomInYElement")) return {};
    // Axis 1 is y, so the element unfolds in height while its width stays.
    return ZoomAxisIn(element, 1, duration, ease);
}

Tween UIEffector::ZoomOutYElement(Node* element, float duration, Ease ease) {
    if (!HasNode(element, "ZoomOutYElement")) return {};
    return ZoomAxisOut(element, 1, duration, ease);
}

Tween UIEffector::ZoomInXElement(Node* element, float duration, Ease ease) {
    if (!HasNode(element, "ZoomInXElement")) return {};
    // Axis 0 is x: the same unfolding in width.
    return ZoomAxisIn(element, 0, duration, ease);
}

Tween UIEffector::ZoomOutXElement(Node* element, float duration, Ease ease) {
    if (!HasNode(element, "ZoomOutXElement")) return {};
    return ZoomAxisOut(element, 0, duration, ease);
}

Tween UIEffector::SlideInUpElement(Node* element, float offset, float duration, Ease ease) {
    // A positive offset on y: the element starts at a smaller y and moves towards a greater one.
    // The direction in the name is that of the movement, not the side it comes from.
    return SlideIn(element, 1, offset, duration, ease, "SlideInUpElement");
}

Tween UIEffector::SlideInDownElement(Node* element, float offset, float duration, Ease ease) {
    // The negated offset starts the element at a greater y, so it moves down in value to its
    // place. Callers pass a positive offset for every direction.
    return SlideIn(element, 1, -offset, duration, ease, "SlideInDownElement");
}

Tween UIEffector::SlideInRightElement(Node* element, float offset, float duration, Ease ease) {
    return SlideIn(element, 0, offset, duration, ease, "SlideInRightElement");
}

Tween UIEffector::SlideInLeftElement(Node* element, float offset, float duration, Ease ease) {
    // Starts at a greater x and moves back to its place.
    return SlideIn(element, 0, -offset, duration, ease, "SlideInLeftElement");
}

Tween UIEffector::SlideOutUpElement(Node* element, float offset, float duration, Ease ease) {
    return SlideOut(element, 1, offset, duration, ease, "SlideOutUpElement");
}

Tween UIEffector::SlideOutDownElement(Node* element, float offset, float duration, Ease ease) {
    // Ends at y minus the offset: from 100 with an offset of 50 it goes to 50.
    return SlideOut(element, 1, -offset, duration, ease, "SlideOutDownElement");
}

Tween UIEffector::SlideOutRightElement(Node* element, float offset, float duration, Ease ease) {
    return SlideOut(element, 0, offset, duration, ease, "SlideOutRightElement");
}

Tween UIEffector::SlideOutLeftElement(Node* element, float offset, float duration, Ease ease) {
    return SlideOut(element, 0, -offset, duration, ease, "SlideOutLeftElement");
}

Tween UIEffector::RotateInRightElement(Node* element, float duration, Ease) {
    if (!HasNode(element, "RotateInRightElement")) return {};
    // From the starting 180 to an end angle of 0, a half turn.
    return RotateIn(element, 0.0f, engine::RotateMode::Shortest, duration);
}

Tween UIEffector::RotateInLeftElement(Node* element, float duration, Ease) {
    if (!HasNode(element, "RotateInLeftElement")) return {};
    // 360 is the same final orientation as 0, but FullDifference keeps the whole way from 180 up
    // to 360, so the angle climbs by a half turn.
    return RotateIn(element, 360.0f, engine::RotateMode::FullDifference, duration);
}

Tween UIEffector::RotateOutRightElement(Node* element, float duration, Ease) {
    if (!HasNode(element, "RotateOutRightElement")) return {};
    return RotateOut(element, -180.0f, duration);
}

Tween UIEffector::RotateOutLeftElement(Node* element, float duration, Ease) {
    if (!HasNode(element, "RotateOutLeftElement")) return {};
    // Adds a half turn to the current angle: from z = 30 the goal is 210.
    return RotateOut(element, 180.0f, duration);
}
