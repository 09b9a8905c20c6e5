// Canvas scaling and the node transform that turns layout units into screen pixels.
#include "engine/ui/canvas.h"

#include <algorithm>

#include "engine/core/node.h"
#include "engine/ui/ui_system.h"

namespace engine {
namespace {
// Keeps a list of live canvases, added to by the constructor and trimmed by the destructor, and
// fits the reference layout to the screen through the node's position and scale.
std::vector<Canvas*>& Registry() {
    static std::vector<Canvas*> all;
    return all;
}
} // namespace

const std::vector<Canvas*>& Canvas::All() { return Registry(); }

Canvas::~Canvas() { std::erase(Registry(), this); }

Canvas::Canvas() { Registry().push_back(this); }

void Canvas::Awake() { Apply(); }

void Canvas::SetScreenSize(int width, int height) {
    Vec2 s(static_cast<float>(std::max(width, 1)), static_cast<float>(std::max(height, 1)));
    // The scale check catches a node rescaled by other code, so even an unchanged screen size is
    // applied again.
    if (s == screen_ && GetNode()->LocalScale().x == scale_) return;
    screen_ = s;
    Apply();
}

void Canvas::Apply() {
    // A 1080 x 960 screen gives min(1, 0.5) = 0.5, so Size() becomes 2160 x 1920.
    scale_ = std::min(screen_.x / kReferenceWidth, screen_.y / kReferenceHeight);
    Node* n = GetNode();
    if (!n) return;
    Vec3 pos(screen_.x * 0.5f, screen_.y * 0.5f, 0.0f);
    Vec3 scale(scale_, scale_, 1.0f);
    if (n->LocalPosition() != pos) n->SetLocalPosition(pos);
    if (n->LocalScale() != scale) n->SetLocalScale(scale);
    if (n->LocalRotation() != Identity()) n->SetLocalRotation(Identity());
}

} // namespace engine
