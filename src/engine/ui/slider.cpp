// Slider value handling and its fill / handle layout.
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/ui/rect_transform.h"

namespace engine {

// Puts the two ends in order first, because std::clamp needs lo <= hi and SetRange accepts them
// either way round.
float Slider::Clean(float v) const {
    float lo = std::min(min_, max_), hi = std::max(min_, max_);
    v = std::clamp(v, lo, hi);
    return whole_ ? std::round(v) : v;
}

void Slider::SetValue(float v, bool notify) {
    v = Clean(v);
    bool changed = v != value_;
    value_ = v;
    UpdateVisuals();
    if (!changed || !notify) return;
    // Works on a copy because a handler may add or remove listeners while the loop runs. Life is
    // checked before each call because a handler may also destroy the slider, after which value_
    // must not be read.
    auto copy = handlers_;
    std::weak_ptr<void> life = Life();
    for (auto& h : copy) {
        if (life.expired()) return;
        if (h) h(value_);
    }
}

void Slider::SetRange(float min, float max) {
    min_ = min;
    max_ = max;
    // Fits the current value to the new range, and moves the fill and handle even when the value
    // itself stays the same.
    SetValue(value_);
}

void Slider::SetWholeNumbers(bool w) {
    whole_ = w;
    SetValue(value_);
}

float Slider::NormalizedValue() const {
    // An empty range would divide by zero. A reversed one works: min 10, max 0, value 7.5 gives
    // -2.5 / -10 = 0.25.
    if (max_ == min_) return 0;
    return std::clamp((value_ - min_) / (max_ - min_), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t, bool notify) { SetValue(min_ + (max_ - min_) * std::clamp(t, 0.0f, 1.0f), notify); }

void Slider::SetFillRect(RectTransform* fill) {
    fill_ = fill;
    fillLife_ = fill ? fill->Life() : std::weak_ptr<void>();
    UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* handle) {
    handle_ = handle;
    handleLife_ = handle ? handle->Life() : std::weak_ptr<void>();
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    float t = NormalizedValue();
    if (fill_ && !fillLife_.expired()) {
        // Only the x anchors follow the value; the y anchors are read back and kept.
        Vec2 lo = fill_->AnchorMin();
        fill_->SetAnchors({0, lo.y}, {t, fill_->AnchorMax().y});
    }
    if (handle_ && !handleLife_.expired())
        handle_->SetAnchors({t, handle_->AnchorMin().y}, {t, handle_->AnchorMax().y});
}

void Slider::SetFromScreen(const Vec2& screen) {
    if (!interactable_) return;
    auto* rt = GetNode()->GetComponent<RectTransform>();
    Vec2 local;
    if (!rt || !rt->ScreenToLocal(screen, local)) return;
    UiRect r = rt->Rect();
    if (r.size.x <= 0) return;
    SetNormalizedValue((local.x - r.min.x) / r.size.x);
}

void Slider::OnPointerDown(const PointerEvent& e) { SetFromScreen(e.position); }
void Slider::OnPointerMove(const PointerEvent& e) { SetFromScreen(e.position); }

} // namespace engine
