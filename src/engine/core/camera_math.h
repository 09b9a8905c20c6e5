// Perspective projection math of a camera, without any GL: world <-> screen points.
// Screen coordinates are pixels with the origin bottom-left and y up; the camera looks
// along its local +z (left-handed world).
#pragma once
#include "engine/core/math.h"

namespace engine {

struct Ray {
    Vec3 origin;
    Vec3 direction;  // unit length
};

struct CameraView {
    Vec3 position{0, 0, -10};
    Quat rotation{1, 0, 0, 0};
    float fovY = 60.0f;        // vertical field of view, degrees
    float width = 1080.0f;     // screen size in pixels
    float height = 1920.0f;
    float nearPlane = 0.3f;
    float farPlane = 1000.0f;
    // Pixels along the bottom the picture keeps clear (a host banner there): the whole picture is
    // scaled evenly about the point of row `insetPivot` (pixels from the bottom; 0 or more than
    // the height: the top edge) on the vertical centre line until its bottom edge ends this high.
    // What is below that row stays all there, with a little more at the sides.
    float bottomInset = 0.0f;
    float insetPivot = 0.0f;

    float Aspect() const { return height > 0 ? width / height : 1.0f; }
    // The scale the bottom inset puts on the picture (1 without one), and the row it keeps in
    // place, in normalised device coordinates (-1 bottom, 1 top).
    float InsetScale() const;
    float InsetPivotNdc() const;
    // Screen point of a world point; z of the result is the depth along the view direction.
    Vec3 WorldToScreen(const Vec3& world) const;
    // World point at screen (x, y) and depth screen.z along the view direction.
    Vec3 ScreenToWorld(const Vec3& screen) const;
    Ray ScreenPointToRay(const Vec2& screen) const;
    // Left-handed view and projection matrices mapped to GL clip space (used by the renderer).
    Mat4 ViewMatrix() const;
    Mat4 ProjectionMatrix() const;
};

} // namespace engine
