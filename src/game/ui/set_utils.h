// Copies of a vector or colour with one component replaced.
#pragma once
#include "engine/core/math.h"

// Each function takes its vector or colour by value, sets one component and returns that copy, so
// the caller's original stays unchanged.
class SetUtils {
public:
    // All functions are static, so no object is needed.
    SetUtils() = delete;
    static engine::Vec2 Vector2SetX(engine::Vec2 v, float x) { v.x = x; return v; }
    static engine::Vec2 Vector2SetY(engine::Vec2 v, float y) { v.y = y; return v; }
    static engine::Vec3 Vector3SetX(engine::Vec3 v, float x) { v.x = x; return v; }
    static engine::Vec3 Vector3SetY(engine::Vec3 v, float y) { v.y = y; return v; }
    static engine::Vec3 Vector3SetZ(engine::Vec3 v, float z) { v.z = z; return v; }
    static engine::Color ColorSetR(engine::Color c, float r) { c.r = r; return c; }
    static engine::Color ColorSetG(engine::Color c, float g) { c.g = g; return c; }
    static engine::Color ColorSetB(engine::Color c, float b) { c.b = b; return c; }
    // The value is stored as given, without clamping.
    static engine::Color ColorSetA(engine::Color c, float a) { c.a = a; return c; }
};
