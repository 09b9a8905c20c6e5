// Base of everything the UI draws in a rect (images, text labels): colour and raycast flag.
#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Graphic : public Component {
public:
    // Colour with alpha; tweens drive it through these.
    const Color& GetColor() const { return color_; }
    void SetColor(const Color& c) { color_ = c; }
    float Alpha() const { return color_.a; }
    void SetAlpha(float a) { color_.a = a; }
    // Takes presses when hit (and so keeps them from the game); decorative graphics turn it off.
    bool RaycastTarget() const { return raycast_; }
    void SetRaycastTarget(bool r) { raycast_ = r; }

protected:
    explicit Graphic(bool raycast) : raycast_(raycast) {}
    Color color_{1, 1, 1, 1};
    bool raycast_;
};

} // namespace engine
