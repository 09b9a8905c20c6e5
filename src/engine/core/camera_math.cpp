/*
 * Converts points between world space and screen pixels, and builds the matching GL matrices. Both
 * directions pass through camera-local axes and a -1 to 1 range, so ScreenToWorld undoes
 * WorldToScreen when the depth is not near zero.
 */
#include "engine/core/camera_math.h"

#include <cmath>

namespace engine {

Vec3 CameraView::WorldToScreen(const Vec3& world) const {
    Vec3 local = glm::inverse(rotation) * (world - position);
    float t = std::tan(fovY * 0.5f * kDeg2Rad);
    float z = local.z;
    // Keeps the divisions finite at the camera's own plane. Points behind the camera come out
    // mirrored, with a negative z to tell them by.
    float safeZ = std::fabs(z) < 1e-6f ? 1e-6f : z;
    float ndcY = local.y / (safeZ * t);
    float ndcX = local.x / (safeZ * t * Aspect());
    return {(ndcX + 1.0f) * 0.5f * width, (ndcY + 1.0f) * 0.5f * height, z};
}

Vec3 CameraView::ScreenToWorld(const Vec3& s) const {
    float t = std::tan(fovY * 0.5f * kDeg2Rad);
    float ndcX = s.x / width * 2.0f - 1.0f;
    float ndcY = s.y / height * 2.0f - 1.0f;
    Vec3 local{ndcX * t * Aspect() * s.z, ndcY * t * s.z, s.z};
    return position + rotation * local;
}

Ray CameraView::ScreenPointToRay(const Vec2& s) const {
    // The depth must not be 0, or p would equal position and normalize would divide by zero.
    Vec3 p = ScreenToWorld({s.x, s.y, 1.0f});
    return {position, glm::normalize(p - position)};
}

Mat4 CameraView::ViewMatrix() const {
    // World to camera-local (x right, y up, z forward), then flip z for GL's right-handed view.
    Mat4 toLocal = glm::mat4_cast(glm::inverse(rotation)) * glm::translate(Mat4(1.0f), -position);
    Mat4 flip = glm::scale(Mat4(1.0f), Vec3(1, 1, -1));
    return flip * toLocal;
}

Mat4 CameraView::ProjectionMatrix() const {
    return glm::perspective(fovY * kDeg2Rad, Aspect(), nearPlane, farPlane);
}

} // namespace engine
