/*
 * Maps points between world and screen and builds the matching GL matrices from the fields of one
 * CameraView. The bottom inset is one scale k about one row p, applied in WorldToScreen and
 * ProjectionMatrix and undone in ScreenToWorld; changing one alone makes picking and drawing
 * disagree.
 */
#include "engine/core/camera_math.h"

#include <algorithm>
#include <cmath>

namespace engine {

Vec3 CameraView::WorldToScreen(const Vec3& world) const {
    Vec3 local = glm::inverse(rotation) * (world - position);
    float t = std::tan(fovY * 0.5f * kDeg2Rad);
    float z = local.z;
    // Keeps the division finite for points in the camera's plane. The returned depth is the
    // unclamped z, negative behind the camera.
    float safeZ = std::fabs(z) < 1e-6f ? 1e-6f : z;
    float ndcY = local.y / (safeZ * t);
    float ndcX = local.x / (safeZ * t * Aspect());
    const float k = InsetScale(), p = InsetPivotNdc();
    return {(ndcX * k + 1.0f) * 0.5f * width, (ndcY * k + p * (1.0f - k) + 1.0f) * 0.5f * height, z};
}

namespace {
float PivotRow(float pivot, float height) { return pivot > 0 && pivot < height ? pivot : height; }
} // namespace

float CameraView::InsetScale() const {
    if (bottomInset <= 0 || height <= 0) return 1.0f;
    const float row = PivotRow(insetPivot, height);
    // With height 1920, no pivot and an inset of 192, row is 1920 and k is 1728 / 1920 = 0.9,
    // which puts the bottom edge at 192. The 0.1 floor keeps k positive, as ScreenToWorld divides
    // by it.
    return std::max(0.1f, (row - bottomInset) / row);
}

float CameraView::InsetPivotNdc() const {
    if (height <= 0) return 1.0f;
    return PivotRow(insetPivot, height) / height * 2.0f - 1.0f;
}

Vec3 CameraView::ScreenToWorld(const Vec3& s) const {
    float t = std::tan(fovY * 0.5f * kDeg2Rad);
    const float k = InsetScale(), p = InsetPivotNdc();
    float ndcX = (s.x / width * 2.0f - 1.0f) / k;
    float ndcY = (s.y / height * 2.0f - 1.0f - p * (1.0f - k)) / k;
    Vec3 local{ndcX * t * Aspect() * s.z, ndcY * t * s.z, s.z};
    return position + rotation * local;
}

Ray CameraView::ScreenPointToRay(const Vec2& s) const {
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
    Mat4 p = glm::perspective(fovY * kDeg2Rad, Aspect(), nearPlane, farPlane);
    const float k = InsetScale();
    if (k == 1.0f) return p;
    // In clip space: x' = k x, y' = k y + p (1 - k) w, the picture scaled about the pivot row p.
    Mat4 lift(1.0f);
    lift[0][0] = k;
    lift[1][1] = k;
    // glm indexes the column first, so this adds a multiple of w to y, a constant shift after the
    // perspective divide.
    lift[3][1] = InsetPivotNdc() * (1.0f - k);
    return lift * p;
}

} // namespace engine
