// UI layout pass, hit testing, press routing and the draw-list builder.
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/input/finger.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace engine {
namespace {

bool Usable(const Component* c) { return c && !c->Destroyed() && c->Enabled(); }

// Takes presses: an enabled raycast-target graphic or an enabled pointer handler on the node.
bool TakesPresses(const Node* n) {
    for (auto& c : n->AllComponents()) {
        if (!Usable(c.get())) continue;
        if (auto* g = dynamic_cast<const Graphic*>(c.get()); g && g->RaycastTarget()) return true;
        if (dynamic_cast<const PointerHandler*>(c.get())) return true;
    }
    return false;
}

// Returns the first usable handler on the node, and through comp the same object as a Component,
// which the caller needs for its life and enabled checks. comp is left untouched when nothing
// matches.
PointerHandler* HandlerOn(const Node* n, Component** comp, bool mustDrag) {
    for (auto& c : n->AllComponents()) {
        if (!Usable(c.get())) continue;
        if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && (!mustDrag || h->Drags())) {
            *comp = c.get();
            return h;
        }
    }
    return nullptr;
}

Node* HitIn(Node* n, const Vec2& p) {
    if (!n->ActiveInTree() || n->DestroyPending()) return nullptr;
    auto* rt = RectTransform::Of(n);
    bool inside = rt && rt->ContainsScreenPoint(p);
    // Children of a clipping rect are invisible outside it, so they cannot be hit there. Without
    // clipping the search goes on, as a child may reach beyond its parent.
    if (rt && rt->ClipsChildren() && !inside) return nullptr;
    auto& kids = n->Children();
    // Runs from last to first, the reverse of EmitTree, so the child drawn on top wins; the node
    // itself is tried only after all its children.
    for (size_t i = kids.size(); i-- > 0;) {
        if (RectTransform::CanvasOf(kids[i])) continue;  // drawn and tested as its own canvas
        if (Node* h = HitIn(kids[i], p)) return h;
    }
    return inside && TakesPresses(n) ? n : nullptr;
}

// Brings the rects of `n` and below in line, visiting only what changed: nodes marked stale
// (moved, reparented, activated, new components, rect setters) and, below a rect that changed,
// all of its children. `parentRect` is ParentRect(n's parent). Returns whether `n` stays stale:
// an inactive child that changed is laid out when it is activated again.
bool SyncTree(Node* n, const UiRect& parentRect, bool force) {
    // Reporting the flag keeps the ancestors stale too, so a later pass still walks down to this
    // node once it is active.
    if (!n->ActiveInTree()) return n->LayoutStale();
    if (!force && !n->LayoutStale()) return false;
    RectTransform* rt = RectTransform::Of(n);
    if (rt) rt->SyncIn(parentRect);
    UiRect mine;
    bool forceChildren = false;
    if (Canvas* canvas = RectTransform::CanvasOf(n)) {
        Vec2 size = canvas->Size();
        // A canvas rect is centred on its origin: a size of 800 x 600 starts at (-400, -300).
        mine = {-size * 0.5f, size};
        forceChildren = canvas->LaidOutSize() != size;
        canvas->SetLaidOutSize(size);
    } else if (rt) {
        mine = rt->RectIn(parentRect);
        // Children are forced only when this rect differs from the one last laid out; otherwise
        // just the stale ones are visited.
        forceChildren = rt->LaidOut() != mine;
        rt->LaidOut() = mine;
    }
    bool stale = false;
    // Nested canvases are skipped because Layout visits them as roots of their own. The |= does
    // not short-circuit, so each remaining child is synced even after one has reported stale.
    for (auto* c : n->Children())
        if (!RectTransform::CanvasOf(c)) stale |= SyncTree(c, mine, forceChildren);
    n->SetLayoutStale(stale);
    return stale;
}

} // namespace

void UiSystem::CanvasesInOrder(World& world, std::vector<Canvas*>& out) {
    out.clear();
    // Canvas::All() is not limited to one world, hence the world check beside those for active and
    // not being destroyed.
    for (Canvas* c : Canvas::All())
        if (c->GetNode() && &c->GetWorld() == &world && c->ActiveAndEnabled() && !c->GetNode()->DestroyPending())
            out.push_back(c);
    // Insertion sort: stable and in place (std::stable_sort takes a buffer from the heap every
    // call), and a screen has a handful of canvases.
    for (size_t i = 1; i < out.size(); ++i) {
        Canvas* c = out[i];
        size_t j = i;
        // The strict comparison keeps canvases of equal order in their listed sequence: orders 2,
        // 0, 2, 1 become 0, 1, 2, 2 with the two 2s unswapped.
        for (; j > 0 && out[j - 1]->SortOrder() > c->SortOrder(); --j) out[j] = out[j - 1];
        out[j] = c;
    }
}

std::vector<Canvas*> UiSystem::CanvasesInOrder(World& world) {
    std::vector<Canvas*> out;
    CanvasesInOrder(world, out);
    return out;
}

void UiSystem::SetScreenSize(int width, int height) {
    // Each side is at least 1, so Layout does not pass a zero size to the canvases.
    screen_ = {static_cast<float>(std::max(width, 1)), static_cast<float>(std::max(height, 1))};
}

void UiSystem::Layout(World& world) {
    CanvasesInOrder(world, canvases_);
    for (Canvas* c : canvases_) {
        c->SetScreenSize(static_cast<int>(screen_.x), static_cast<int>(screen_.y));
        Node* root = c->GetNode();
        // Starts unforced, so a canvas with nothing stale costs one check. The rect above the root
        // comes from its parent, which matters for nested canvases.
        SyncTree(root, RectTransform::ParentRect(root->Parent()), false);
    }
}

Node* UiSystem::HitTest(World& world, const Vec2& screen) {
    CanvasesInOrder(world, hitCanvases_);
    // Goes backwards through the draw order, so the canvas drawn last is asked first.
    for (size_t i = hitCanvases_.size(); i-- > 0;)
        if (Node* n = HitIn(hitCanvases_[i]->GetNode(), screen)) return n;
    return nullptr;
}

bool UiSystem::IsPointerOverUi(World& world) {
    auto* f = world.GetSystem<Finger>();
    return f && IsOverUi(world, f->ScreenPosition());
}

PointerHandler* UiSystem::Alive() const {
    // The life check must come before target_ is dereferenced, because the component may have been
    // destroyed since the press began.
    if (!target_ || targetLife_.expired() || !target_->ActiveAndEnabled()) return nullptr;
    return dynamic_cast<PointerHandler*>(target_);
}

Node* UiSystem::PressTarget() const { return Alive() ? target_->GetNode() : nullptr; }

// The handler is fetched before the state is cleared, since Alive reads target_. Clearing comes
// before the callback, so code run from OnPointerUp already sees no press in progress.
void UiSystem::Release(const PointerEvent& e, bool inside) {
    PointerHandler* h = Alive();
    pressing_ = false;
    target_ = dragParent_ = nullptr;
    if (h) h->OnPointerUp(e, inside);
}

// Handles one frame of the pointer in a fixed order: layout, new press, loss of the target,
// movement, release. Layout comes first so that hit tests use current rects. The steps are not
// exclusive, so a press and its release in the same frame send both down and up.
void UiSystem::Input(World& world) {
    Layout(world);
    auto* finger = world.GetSystem<Finger>();
    if (!finger) return;
    PointerEvent e{finger->ScreenPosition(), pressPos_, world.GetTime().time};

    if (finger->PressedThisFrame()) {
        if (pressing_) Release(e, false);  // a press we never saw end
        // Only a press that lands on the UI is captured. One that misses leaves pressing_ false,
        // and the rest of the function is skipped.
        if (Node* hit = HitTest(world, e.position)) {
            finger->CapturePress();
            pressing_ = true;
            pressPos_ = lastPos_ = e.pressPosition = e.position;
            auto* canvas = hit->GetComponentInParent<Canvas>();
            // Converts the drag threshold to screen pixels: with a scale of 2, a threshold of 10
            // would need more than 20 pixels of movement.
            pressScale_ = canvas ? canvas->ScaleFactor() : 1.0f;
            target_ = dragParent_ = nullptr;
            // The nearest handler at or above the hit node gets the press; the nearest dragging
            // handler above that may take it over once it moves.
            Node* n = hit;
            PointerHandler* h = nullptr;
            // The step to the parent also runs after a match, so n ends up one node too high; the
            // code below therefore starts from target_->GetNode().
            for (; n && !h; n = n->Parent()) h = HandlerOn(n, &target_, false);
            if (h) {
                targetLife_ = target_->Life();
                // A handler that drags keeps the press for itself. For any other, such as a button
                // inside a scrolling area, the nearest dragging ancestor is remembered as a
                // possible successor.
                if (!h->Drags())
                    for (Node* up = target_->GetNode()->Parent(); up && !dragParent_; up = up->Parent())
                        if (HandlerOn(up, &dragParent_, true)) dragParentLife_ = dragParent_->Life();
                h->OnPointerDown(e);
            }
        }
    }
    if (!pressing_) return;

    // Asked again because OnPointerDown, or anything since the last frame, may have destroyed or
    // disabled the target.
    PointerHandler* h = Alive();
    if (!h && target_) {
        // The element went away or was switched off mid-press; the press stays the UI's.
        if (!targetLife_.expired()) {
            // A target that still exists but was switched off is told to cancel; a destroyed one
            // must not be touched. pressing_ stays true until the release, so the rest of the
            // press is swallowed.
            if (auto* gone = dynamic_cast<PointerHandler*>(target_)) gone->OnPointerCancel();
        }
        target_ = nullptr;
    }
    if (h && e.position != lastPos_) {
        lastPos_ = e.position;
        // Distance is measured from the press point rather than the last position, so a slow drag
        // adds up and still crosses the threshold.
        bool handOver = !h->Drags() && dragParent_ && !dragParentLife_.expired() && dragParent_->ActiveAndEnabled() &&
                        glm::length(e.position - pressPos_) > dragThreshold_ * pressScale_;
        if (handOver) {
            // The old handler gets a cancel instead of an up, and the new one a down at the
            // current position, with e.pressPosition still naming where the press began. Its life
            // is carried over with it, since Alive checks target_ against targetLife_.
            h->OnPointerCancel();
            target_ = dragParent_;
            targetLife_ = dragParentLife_;
            dragParent_ = nullptr;
            h = dynamic_cast<PointerHandler*>(target_);
            h->OnPointerDown(e);
        } else {
            h->OnPointerMove(e);
        }
    }
    if (finger->ReleasedThisFrame()) {
        // Stays false when no handler is left or its node has no rect.
        bool inside = false;
        if (h) {
            auto* rt = target_->GetNode()->GetComponent<RectTransform>();
            inside = rt && rt->ContainsScreenPoint(e.position);
        }
        Release(e, inside);
    }
}

// ---- drawing ---------------------------------------------------------------------------------

namespace {

// State inherited down the tree. EmitTree takes it by value, so what a node changes reaches its
// own components and children but not its siblings.
struct DrawState {
    Color tint{1, 1, 1, 1};
    // Extra map p -> scale * p + offset on screen (pressed buttons shrink their subtree).
    float scale = 1;
    Vec2 offset{0, 0};
    bool clip = false;
    // Screen bounds as min x, min y, max x, max y, not as a position and size.
    Vec4 clipRect{0, 0, 0, 0};
    Vec2 Apply(const Vec2& p) const { return p * scale + offset; }
};

Color Mul(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// A local rect of the node as a screen quad.
void Quad(const Mat4& m, const DrawState& st, const Vec2& lo, const Vec2& size, UiDrawItem& it) {
    // The corner is transformed as a point, so it takes translation and offset. The axes are
    // directions built from the matrix columns and take only the scale.
    Vec4 o = m * Vec4(lo, 0, 1);
    Vec2 ax = Vec2(m[0][0], m[0][1]) * size.x;
    Vec2 ay = Vec2(m[1][0], m[1][1]) * size.y;
    it.origin = st.Apply({o.x, o.y});
    it.axisX = ax * st.scale;
    it.axisY = ay * st.scale;
    it.clip = st.clip;
    it.clipRect = st.clipRect;
}

void EmitImage(const Image& img, const Mat4& m, const UiRect& r, const DrawState& st, UiDrawList& out) {
    Color c = Mul(img.GetColor(), st.tint);
    if (c.a <= 0.0f || r.size.x <= 0 || r.size.y <= 0) return;
    if (img.GetFillMethod() != FillMethod::None && img.FillAmount() <= 0.0f) return;
    UiDrawItem it;
    Quad(m, st, r.min, r.size, it);
    it.color = c;
    it.shape = img.Shape();
    // Converts the radius from layout units to screen pixels: 10 on a rect 100 wide that covers
    // 200 pixels becomes 20. The width check above rules out a division by zero.
    it.radius = img.CornerRadius() * glm::length(it.axisX) / r.size.x;
    it.param = img.ShapeParam();
    it.fill = img.GetFillMethod();
    it.fillOrigin = img.GetFillOrigin();
    it.fillClockwise = img.FillClockwise();
    it.fillAmount = img.FillAmount();
    it.pixels = img.Pixels();
    out.items.push_back(it);
}

void EmitText(Text& txt, const Mat4& m, const UiRect& r, float canvasScale, const DrawState& st, UiDrawList& out) {
    Color c = Mul(txt.GetColor(), st.tint);
    if (c.a <= 0.0f) return;
    const UiPixels* px = txt.Raster(canvasScale, r.size.x);
    if (!px) return;
    float unitsPerPixel = txt.FontSize() / static_cast<float>(txt.RasterPixelSize());
    Vec2 size = Vec2(px->width, px->height) * unitsPerPixel;
    int a = static_cast<int>(txt.Alignment());
    int h = a % 3, v = a / 3;  // v: 0 upper, 1 middle, 2 lower
    Vec2 lo;
    lo.x = h == 0 ? r.min.x : h == 1 ? r.Center().x - size.x * 0.5f : r.Max().x - size.x;
    lo.y = v == 0 ? r.Max().y - size.y : v == 1 ? r.Center().y - size.y * 0.5f : r.min.y;

    UiDrawItem base;
    Quad(m, st, lo, size, base);
    base.pixels = px;
    // Pixel-exact when drawn unrotated at raster size: snap to whole pixels so glyphs stay crisp.
    bool axisAligned = std::abs(base.axisX.y) < 1e-3f && std::abs(base.axisY.x) < 1e-3f;
    bool rasterSize = std::abs(base.axisX.x - static_cast<float>(px->width)) < 0.5f &&
                      std::abs(base.axisY.y - static_cast<float>(px->height)) < 0.5f;
    if (axisAligned && rasterSize) base.origin = glm::round(base.origin);
    if (txt.HasShadow() || (txt.HasOutline() && txt.OutlineWidth() > 0)) {
        // One quad with the shadow and outline in the texture's other channels: drawn as copies,
        // each outlined label covered its area ten times over.
        Vec4 pad;
        const UiPixels* styled = txt.StyledRaster(pad);
        if (!styled) return;
        const Vec2 ox = glm::length(base.axisX) > 0 ? base.axisX / static_cast<float>(px->width) : Vec2(0);
        const Vec2 oy = glm::length(base.axisY) > 0 ? base.axisY / static_cast<float>(px->height) : Vec2(0);
        UiDrawItem it = base;
        it.origin -= ox * pad.x + oy * pad.y;  // whole raster pixels: a snapped label stays snapped
        it.axisX = ox * static_cast<float>(styled->width);
        it.axisY = oy * static_cast<float>(styled->height);
        it.pixels = styled;
        it.label = true;
        it.color = c;
        if (txt.HasOutline()) {
            it.outlineColor = txt.OutlineColor();
            it.outlineColor.a *= c.a;
        }
        if (txt.HasShadow()) {
            it.shadowColor = txt.ShadowColor();
            it.shadowColor.a *= c.a;
        }
        out.items.push_back(it);
        return;
    }
    base.color = c;
    out.items.push_back(base);
}

// Emits a node's own components first and then its children, so children lie on top.
void EmitTree(Node* n, float canvasScale, DrawState st, UiDrawList& out) {
    if (!n->ActiveInTree() || n->DestroyPending()) return;
    auto* rt = RectTransform::Of(n);
    if (rt) {
        rt->Sync();
        const Mat4& m = n->WorldMatrix();
        UiRect r = rt->Rect();
        if (auto* b = n->GetComponent<Button>(); b && b->Enabled()) {
            // Applied before the components are emitted, so it colours the button's own image as
            // well as its label.
            st.tint = Mul(st.tint, b->CurrentTint());
            float k = b->CurrentScale();
            if (k != 1.0f) {
                // Then scale by k about the pivot as it is drawn: q + k (p' - q).
                Vec2 q = st.Apply({m[3][0], m[3][1]});
                st.scale *= k;
                // Example in one dimension: pivot at 100, k = 0.9, no earlier offset. The offset
                // becomes 10, so 100 maps to 90 + 10 = 100 and stays put, while 200 moves in to
                // 190.
                st.offset = st.offset * k + q * (1.0f - k);
            }
        }
        for (auto& c : n->AllComponents()) {
            if (!Usable(c.get())) continue;
            if (auto* img = dynamic_cast<Image*>(c.get()))
                EmitImage(*img, m, r, st, out);
            else if (auto* txt = dynamic_cast<Text*>(c.get()))
                EmitText(*txt, m, r, canvasScale, st, out);
        }
        // Set after the node's own components were emitted, so a rect clips its children but not
        // its own image.
        if (rt->ClipsChildren()) {
            Vec2 corners[4];
            rt->GetWorldCorners(corners);
            // The clip is the axis-aligned box around the corners as drawn, so a rotated rect
            // clips to its bounding box.
            Vec2 lo = st.Apply(corners[0]), hi = lo;
            for (auto& p : corners) {
                lo = glm::min(lo, st.Apply(p));
                hi = glm::max(hi, st.Apply(p));
            }
            Vec4 box(lo.x, lo.y, hi.x, hi.y);
            // Intersects with the clip inherited from above: (0, 0, 100, 100) and (50, 50, 200,
            // 200) leave (50, 50, 100, 100). A child can therefore never widen an ancestor's clip.
            if (st.clip) box = {std::max(box.x, st.clipRect.x), std::max(box.y, st.clipRect.y),
                                std::min(box.z, st.clipRect.z), std::min(box.w, st.clipRect.w)};
            st.clip = true;
            st.clipRect = box;
            if (box.z <= box.x || box.w <= box.y) return;  // nothing of the children shows
        }
    }
    for (auto* c : n->Children())
        if (!RectTransform::CanvasOf(c)) EmitTree(c, canvasScale, st, out);
}

} // namespace

void BuildUiDrawList(World& world, int width, int height, UiDrawList& out) {
    out.Clear();
    out.screenWidth = width;
    out.screenHeight = height;
    // Passes the drawn size on, so that the next Layout works with the same screen as this list.
    if (auto* ui = world.GetSystem<UiSystem>()) ui->SetScreenSize(width, height);
    // Kept between frames so a frame allocates nothing; the walk below never comes back here.
    static std::vector<Canvas*> canvases;
    UiSystem::CanvasesInOrder(world, canvases);
    for (Canvas* c : canvases) {
        c->SetScreenSize(width, height);
        // Each canvas starts from a fresh state, so a nested one does not inherit tint, button
        // scale or clipping from the nodes above it.
        EmitTree(c->GetNode(), c->ScaleFactor(), DrawState{}, out);
    }
}

} // namespace engine
