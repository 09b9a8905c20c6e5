// Counter plate: width bookkeeping of its three sprites.
#include "game/balls/counter_bg.h"

#include "engine/core/node.h"
#include "engine/render/render_components.h"

namespace {
float SpritePixels(engine::Node* n) {
    // A missing piece or one without a sprite counts as zero wide, so one-piece plates need no
    // special case.
    if (!n) return 0;
    auto* s = n->GetComponent<engine::SpriteRenderer>();
    return s ? s->size.x * CounterBG::kPixelsPerUnit : 0;
}
} // namespace

void CounterBG::Awake() { ReadWidths(); }

void CounterBG::ReadWidths() {
    bodyWidth = SpritePixels(Body);
    leftWidth = SpritePixels(Left);
    rightWidth = SpritePixels(Right);
}

void CounterBG::SetScaleX(float value) {
    if (Body) {
        engine::Vec3 s = Body->LocalScale();
        Body->SetLocalScale({value, s.y, s.z});
    }
    // Half the stretched body in pixels; a cap's centre lies half its own width further out. Body
    // 100, value 1.2 and cap 20 give (10 + 60) / 100 = 0.7 units.
    float half = bodyWidth * value * 0.5f;
    if (Left) {
        engine::Vec3 p = Left->LocalPosition();
        Left->SetLocalPosition({-(leftWidth * 0.5f + half) / kPixelsPerUnit, p.y, p.z});
    }
    if (Right) {
        engine::Vec3 p = Right->LocalPosition();
        Right->SetLocalPosition({(rightWidth * 0.5f + half) / kPixelsPerUnit, p.y, p.z});
    }
}
