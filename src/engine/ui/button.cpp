// Button press tracking and click dispatch.
#include "engine/ui/button.h"

#include "engine/core/node.h"
#include "engine/ui/rect_transform.h"

namespace engine {

void Button::Click() {
    if (!interactable_) return;
    // A handler may clear the list or destroy the button: run a copy, stop if we are freed.
    auto copy = handlers_;
    std::weak_ptr<void> life = Life();
    for (auto& h : copy) {
        if (life.expired()) return;
        if (h) h();
    }
}

void Button::SetInteractable(bool i) {
    interactable_ = i;
    if (!i) held_ = over_ = false;
}

Color Button::CurrentTint() const {
    if (!interactable_) return disabledTint_;
    return ShowsPressed() ? pressedTint_ : Color{1, 1, 1, 1};
}

void Button::OnPointerDown(const PointerEvent&) {
    held_ = interactable_;
    over_ = true;
}

void Button::OnPointerMove(const PointerEvent& e) {
    auto* rt = GetNode()->GetComponent<RectTransform>();
    over_ = rt && rt->ContainsScreenPoint(e.position);
}

void Button::OnPointerUp(const PointerEvent&, bool inside) {
    bool click = held_ && inside && interactable_;
    held_ = over_ = false;
    if (click) Click();
}

} // namespace engine
