// What a UI element that reacts to the pointer implements (buttons, sliders, scroll views).
// The UI system routes one press at a time: down on the element that was hit, moves while
// held, up on release (or cancel when the press is handed to a dragging parent or the element
// goes away).
#pragma once

#include "engine/core/math.h"

namespace engine {

struct PointerEvent {
    Vec2 position{0, 0};       // screen pixels now
    Vec2 pressPosition{0, 0};  // screen pixels where the press began
    double time = 0;           // game time of the frame
};

class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    // Handlers that drag (sliders, scroll views) get every move; others hand a press that
    // moves past the drag threshold to the nearest dragging ancestor.
    virtual bool Drags() const { return false; }
    virtual void OnPointerDown(const PointerEvent&) {}
    virtual void OnPointerMove(const PointerEvent&) {}
    // `inside`: the release happened over this element.
    virtual void OnPointerUp(const PointerEvent&, bool /*inside*/) {}
    virtual void OnPointerCancel() {}
};

} // namespace engine
