// A button: click handlers, interactable flag and a pressed look (tint and slight shrink).
// A click is a press that starts on the button and is released over it.
#pragma once
#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/pointer_handler.h"

namespace engine {

class Button : public Component, public PointerHandler {
public:
    using Handler = std::function<void()>;
    void AddListener(Handler h) { handlers_.push_back(std::move(h)); }
    void RemoveAllListeners() { handlers_.clear(); }
    // Runs the handlers as a click would (tests, keyboard shortcuts); ignored when not interactable.
    void Click();

    bool Interactable() const { return interactable_; }
    void SetInteractable(bool i);

    // Looks: colour multiplied into the button's subtree while held over it, and the scale
    // applied about its pivot; the tint for a non-interactable button.
    Color PressedTint() const { return pressedTint_; }
    void SetPressedTint(const Color& c) { pressedTint_ = c; }
    float PressedScale() const { return pressedScale_; }
    void SetPressedScale(float s) { pressedScale_ = s; }
    Color DisabledTint() const { return disabledTint_; }
    void SetDisabledTint(const Color& c) { disabledTint_ = c; }

    // Held down and the pointer is over it now.
    bool ShowsPressed() const { return held_ && over_ && interactable_; }
    // The tint and scale to draw the subtree with right now.
    Color CurrentTint() const;
    float CurrentScale() const { return ShowsPressed() ? pressedScale_ : 1.0f; }

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerMove(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e, bool inside) override;
    void OnPointerCancel() override { held_ = over_ = false; }
    void OnDisable() override { held_ = over_ = false; }

private:
    std::vector<Handler> handlers_;
    bool interactable_ = true;
    bool held_ = false;
    bool over_ = false;
    Color pressedTint_{0.82f, 0.82f, 0.82f, 1};
    float pressedScale_ = 0.95f;
    Color disabledTint_{0.7f, 0.7f, 0.7f, 1};
};

} // namespace engine
