// Vector and rotation types of the engine, and the Euler convention (z, then x, then y).
#pragma once
#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    static Color Lerp(const Color& x, const Color& y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    // "#RRGGBB" or "#RRGGBBAA"; returns false on malformed text.
    static bool FromHex(const char* text, Color& out);
    bool operator==(const Color&) const = default;
};

constexpr float kDeg2Rad = 0.017453292519943295f;
constexpr float kRad2Deg = 57.29577951308232f;

inline Quat Identity() { return Quat(1, 0, 0, 0); }

// Rotation about one axis by degrees.
Quat AngleAxis(float degrees, const Vec3& axis);
// Euler angles in degrees, applied z first, then x, then y.
Quat FromEuler(const Vec3& degrees);
// Reads back the Euler angles of a rotation, each in [0, 360).
Vec3 ToEuler(const Quat& q);
// Wraps an angle into [0, 360).
float Wrap360(float degrees);
// Wraps an angle into (-180, 180].
float Wrap180(float degrees);
// Smallest angle in degrees between two rotations.
float AngleBetween(const Quat& a, const Quat& b);

} // namespace engine
