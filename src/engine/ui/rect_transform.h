// Rect layout of a UI node: anchors in the parent rect, pivot, anchored position and size delta.
//
// The node's local position is the pivot's place in the parent's layout units (origin at the
// parent's pivot); the node's local scale and rotation scale and turn the rect about its pivot.
// The anchored position is the stable quantity: when the parent rect changes, the local
// position follows it. When other code moves the node directly (a world-position tween, a pool
// taking it at a screen point, SetParent keeping the world pose), the anchored position adopts
// that move at the next sync.
#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Canvas;
class Node;

struct UiRect {
    Vec2 min{0, 0};
    Vec2 size{0, 0};
    Vec2 Max() const { return min + size; }
    Vec2 Center() const { return min + size * 0.5f; }
    bool Contains(const Vec2& p) const { return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y; }
    bool operator==(const UiRect&) const = default;
};

class RectTransform : public Component {
public:
    // Anchors and pivot are fractions of the parent rect (0, 0 bottom-left .. 1, 1 top-right).
    Vec2 AnchorMin() const { return anchorMin_; }
    Vec2 AnchorMax() const { return anchorMax_; }
    Vec2 Pivot() const { return pivot_; }
    void SetAnchorMin(const Vec2& a);
    void SetAnchorMax(const Vec2& a);
    void SetAnchors(const Vec2& min, const Vec2& max);
    void SetPivot(const Vec2& p);
    // Pivot relative to the anchor reference point, in layout units.
    Vec2 AnchoredPosition();
    void SetAnchoredPosition(const Vec2& p);
    // Size minus the anchor span (equals the size when both anchors coincide).
    Vec2 SizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(const Vec2& d);
    // Convenience: anchors, pivot, position and size in one call.
    void Set(const Vec2& anchorMin, const Vec2& anchorMax, const Vec2& pivot, const Vec2& anchoredPos,
             const Vec2& sizeDelta);
    // Stretches over the whole parent rect with the given insets (left, bottom, right, top).
    void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);

    // The rect in the node's local layout units (the pivot at the origin).
    UiRect Rect() const;
    Vec2 Size() const;
    // World corners (screen pixels for a node under a canvas): bottom-left, top-left, top-right,
    // bottom-right, after every ancestor's scale and rotation.
    void GetWorldCorners(Vec2 out[4]);
    // Axis-aligned screen bounds of the world corners.
    UiRect ScreenRect();
    // Screen point to the node's local layout units; false when the transform is degenerate.
    bool ScreenToLocal(const Vec2& screen, Vec2& local);
    bool ContainsScreenPoint(const Vec2& screen);

    // Children outside this rect are cut off (drawing and hit testing); scroll views set it.
    bool ClipsChildren() const { return clip_; }
    void SetClipChildren(bool c) { clip_ = c; }

    // The canvas above this node (null when none).
    Canvas* GetCanvas() const;

    // Brings the node's local position in line with the anchored position and parent rect.
    // The UI system calls it top-down each frame; getters call it for their own node.
    void Sync();

    void Awake() override { Sync(); }

    // The layout pass's Sync and Rect, top down: `parentRect` is ParentRect of the parent, which
    // the pass already has. A sync whose inputs (parent rect, local position) are those of the
    // last one returns at once: it would write the same.
    void SyncIn(const UiRect& parentRect);
    UiRect RectIn(const UiRect& parentRect) const;
    // The rect this node's children were last laid out in (the layout pass keeps it).
    UiRect& LaidOut() { return laidOut_; }

    // The rect of a UI parent node: a canvas rect, a RectTransform's rect, or empty.
    static UiRect ParentRect(const Node* parent);
    // A node's RectTransform and Canvas, kept in the node's layout slots (no type search).
    static RectTransform* Of(const Node* node);
    static Canvas* CanvasOf(const Node* node);

private:
    Vec2 ReferenceIn(const UiRect& parentRect) const;
    void WriteLocal();

    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 anchored_{0, 0};
    Vec2 sizeDelta_{100, 100};
    bool clip_ = false;
    bool synced_ = false;
    Vec2 written_{0, 0};  // the local position this component last wrote
    UiRect lastParent_;   // the parent rect it was written for
    UiRect laidOut_;
};

} // namespace engine
