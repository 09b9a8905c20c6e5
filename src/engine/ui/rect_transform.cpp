// Anchor and pivot math, and keeping the node's local position in step with it.
#include "engine/ui/rect_transform.h"

#include <algorithm>

#include "engine/core/node.h"
#include "engine/ui/canvas.h"

namespace engine {

namespace {
// Turns anchors, pivot and size delta into a rect and a node position, and keeps that position in
// step with the parent's rect. Parent rects are found by climbing until a canvas or a node without
// a RectTransform, with component lookups cached in each node's slots. Setters sync first to adopt
// a move made directly on the node, then change their fields and write the position back. Screen
// queries go through the node's world matrix.
Node::LayoutSlots& SlotsOf(const Node* n) {
    Node::LayoutSlots& s = n->Slots();
    // A cached component is looked up again once destroyed; a cached null stands for as long as
    // known is true.
    if (!s.known || (s.rect && s.rect->Destroyed()) || (s.canvas && s.canvas->Destroyed())) {
        s.rect = n->GetComponent<RectTransform>();
        s.canvas = n->GetComponent<Canvas>();
        s.known = true;
    }
    return s;
}
} // namespace

RectTransform* RectTransform::Of(const Node* n) {
    if (!n || n->DestroyPending()) return nullptr;
    return static_cast<RectTransform*>(SlotsOf(n).rect);
}

Canvas* RectTransform::CanvasOf(const Node* n) {
    if (!n || n->DestroyPending()) return nullptr;
    return static_cast<Canvas*>(SlotsOf(n).canvas);
}

UiRect RectTransform::ParentRect(const Node* parent) {
    if (!parent) return {};
    if (auto* c = CanvasOf(parent)) {
        Vec2 s = c->Size();
        // A canvas rect is centred on its node's origin, whatever pivot a RectTransform on the
        // same node has.
        return {-s * 0.5f, s};
    }
    if (auto* rt = Of(parent)) return rt->Rect();
    return {};
}

Vec2 RectTransform::Size() const { return RectIn(ParentRect(GetNode() ? GetNode()->Parent() : nullptr)).size; }

UiRect RectTransform::Rect() const { return RectIn(ParentRect(GetNode() ? GetNode()->Parent() : nullptr)); }

UiRect RectTransform::RectIn(const UiRect& p) const {
    // With anchors 0 to 1 in a parent 1080 wide, a size delta of -40 gives a width of 1040; equal
    // anchors leave just the delta.
    Vec2 s = p.size * (anchorMax_ - anchorMin_) + sizeDelta_;
    return {-pivot_ * s, s};
}

Vec2 RectTransform::ReferenceIn(const UiRect& p) const {
    Vec2 lo = p.min + p.size * anchorMin_;
    Vec2 hi = p.min + p.size * anchorMax_;
    // The pivot picks the point between the two anchors: anchors 0 and 1 with pivot 0.5 give the
    // middle of the parent.
    return lo + (hi - lo) * pivot_;
}

void RectTransform::Sync() { SyncIn(ParentRect(GetNode() ? GetNode()->Parent() : nullptr)); }

void RectTransform::SyncIn(const UiRect& p) {
    Node* n = GetNode();
    if (!n) return;
    Vec2 local(n->LocalPosition().x, n->LocalPosition().y);
    if (synced_ && local == written_ && p == lastParent_) return;
    Vec2 ref = ReferenceIn(p);
    // Someone else placed the node: keep that place, relative to the current layout.
    // (The very first sync keeps a non-zero position set before this component came.)
    if (synced_ ? local != written_ : local != Vec2(0, 0)) anchored_ = local - ref;
    synced_ = true;
    lastParent_ = p;
    Vec2 want = ref + anchored_;
    // Remembered so the next sync can tell this component's own write from a move by other code.
    written_ = want;
    if (want != local) n->SetLocalPosition({want.x, want.y, n->LocalPosition().z});
}

// Overwrites the node's x and y without looking for outside moves, so callers run Sync before
// changing any field.
void RectTransform::WriteLocal() {
    Node* n = GetNode();
    if (!n) return;
    n->MarkLayoutStale();  // the rect changed: the layout passes here and below
    UiRect p = ParentRect(n->Parent());
    synced_ = true;
    lastParent_ = p;
    Vec2 want = ReferenceIn(p) + anchored_;
    written_ = want;
    Vec2 local(n->LocalPosition().x, n->LocalPosition().y);
    if (want != local) n->SetLocalPosition({want.x, want.y, n->LocalPosition().z});
}

Vec2 RectTransform::AnchoredPosition() {
    Sync();
    return anchored_;
}

void RectTransform::SetAnchoredPosition(const Vec2& p) {
    Sync();
    anchored_ = p;
    WriteLocal();
}

void RectTransform::SetAnchorMin(const Vec2& a) { SetAnchors(a, anchorMax_); }
void RectTransform::SetAnchorMax(const Vec2& a) { SetAnchors(anchorMin_, a); }

void RectTransform::SetAnchors(const Vec2& min, const Vec2& max) {
    Sync();
    anchorMin_ = min;
    anchorMax_ = max;
    WriteLocal();
}

void RectTransform::SetPivot(const Vec2& p) {
    Sync();
    pivot_ = p;
    WriteLocal();
}

void RectTransform::SetSizeDelta(const Vec2& d) {
    Sync();
    sizeDelta_ = d;
    WriteLocal();
}

void RectTransform::Set(const Vec2& aMin, const Vec2& aMax, const Vec2& pivot, const Vec2& pos, const Vec2& sizeDelta) {
    Sync();
    anchorMin_ = aMin;
    anchorMax_ = aMax;
    pivot_ = pivot;
    anchored_ = pos;
    sizeDelta_ = sizeDelta;
    WriteLocal();
}

void RectTransform::Stretch(float left, float bottom, float right, float top) {
    // With stretched anchors the pivot sits at the inset rect's own pivot point.
    Vec2 size(-(left + right), -(bottom + top));
    // Insets left 20 and right 40 with pivot 0.5 give size delta -60 and position -10: a parent
    // spanning -500 to 500 yields -480 to 460.
    Vec2 pos(left * (1 - pivot_.x) - right * pivot_.x, bottom * (1 - pivot_.y) - top * pivot_.y);
    Set({0, 0}, {1, 1}, pivot_, pos, size);
}

void RectTransform::GetWorldCorners(Vec2 out[4]) {
    // Only this node is synced here; ancestors keep the positions they already have.
    Sync();
    UiRect r = Rect();
    const Mat4& m = GetNode()->WorldMatrix();
    Vec2 lo = r.min, hi = r.Max();
    Vec2 local[4] = {{lo.x, lo.y}, {lo.x, hi.y}, {hi.x, hi.y}, {hi.x, lo.y}};
    for (int i = 0; i < 4; ++i) {
        Vec4 w = m * Vec4(local[i], 0.0f, 1.0f);
        out[i] = {w.x, w.y};
    }
}

UiRect RectTransform::ScreenRect() {
    Vec2 c[4];
    GetWorldCorners(c);
    // A turned rect has its extremes at any of the corners, so all four are compared.
    Vec2 lo = c[0], hi = c[0];
    for (int i = 1; i < 4; ++i) {
        lo = glm::min(lo, c[i]);
        hi = glm::max(hi, c[i]);
    }
    return {lo, hi - lo};
}

bool RectTransform::ScreenToLocal(const Vec2& screen, Vec2& local) {
    Sync();
    // Only the x-y part matters for a flat UI: invert the 2D affine part of the world matrix.
    const Mat4& m = GetNode()->WorldMatrix();
    float a = m[0][0], b = m[0][1], c = m[1][0], d = m[1][1];
    float det = a * d - b * c;
    // A zero scale on either axis makes the determinant 0; local is then left untouched.
    if (std::abs(det) < 1e-12f) return false;
    Vec2 p = screen - Vec2(m[3][0], m[3][1]);
    local = {(d * p.x - c * p.y) / det, (-b * p.x + a * p.y) / det};
    return true;
}

bool RectTransform::ContainsScreenPoint(const Vec2& screen) {
    Vec2 local;
    // Testing in local units lets a rotated or scaled rect be checked as a plain upright one;
    // edges count as inside.
    return ScreenToLocal(screen, local) && Rect().Contains(local);
}

Canvas* RectTransform::GetCanvas() const { return GetNode() ? GetNode()->GetComponentInParent<Canvas>() : nullptr; }

} // namespace engine
