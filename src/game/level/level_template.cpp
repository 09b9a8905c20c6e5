// Wall geometry of level templates: arcs and segments expanded to outlines and convex pieces.
#include "game/level/level_template.h"

#include <algorithm>
#include <cmath>

namespace {
using engine::Vec2;

// Arcs are cut into pieces of at most this many degrees: smooth enough at phone size.
constexpr float kArcStepDegrees = 10.0f;

// Rounds the step count up so no step is wider than kArcStepDegrees: 0 to 90 gives 9 steps of 10
// degrees, 0 to 95 gives 10 steps of 9.5. The floor of 1 keeps the divisions by the step count
// valid for an empty sweep.
int ArcSteps(const WallShape& w) {
    return std::max(1, static_cast<int>(std::ceil((w.to - w.from) / kArcStepDegrees)));
}

Vec2 OnCircle(Vec2 c, float r, float degrees) {
    float a = glm::radians(degrees);
    return {c.x + r * std::cos(a), c.y + r * std::sin(a)};
}

// Offsets the middle line by half the thickness to each side. From (0,0) to (1,0) with thickness
// 0.2, n is (0, 0.1) and the corners run counter-clockwise from (0,-0.1). A zero-length segment
// skips the division and yields four equal points.
std::vector<Vec2> SegmentBox(const WallShape& w) {
    Vec2 d = w.b - w.a;
    float len = glm::length(d);
    Vec2 n = len > 0 ? Vec2(-d.y, d.x) / len * (w.thickness * 0.5f) : Vec2(0, 0);
    return {w.a - n, w.b - n, w.b + n, w.a + n};
}

float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
} // namespace

// Walks the corners and demands that they all turn the same way, whichever winding is used. It
// looks at turns alone, so the polygon must already be simple.
bool IsConvex(const std::vector<Vec2>& p) {
    size_t n = p.size();
    if (n < 3) return false;
    int sign = 0;
    for (size_t i = 0; i < n; ++i) {
        float c = Cross(p[(i + 1) % n] - p[i], p[(i + 2) % n] - p[(i + 1) % n]);
        // Nearly straight corners and repeated points have no usable turn direction, so they don't
        // count against the shape.
        if (std::fabs(c) < 1e-7f) continue;
        int s = c > 0 ? 1 : -1;
        if (sign != 0 && s != sign) return false;
        sign = s;
    }
    // No turn at all means the points lie on one line, which encloses no area.
    return sign != 0;
}

std::vector<Vec2> WallOutline(const WallShape& w) {
    switch (w.kind) {
    case WallShape::Kind::Polygon:
        return w.points;
    case WallShape::Kind::Segment:
        return SegmentBox(w);
    case WallShape::Kind::Arc: {
        int steps = ArcSteps(w);
        float ro = w.radius + w.thickness * 0.5f, ri = w.radius - w.thickness * 0.5f;
        std::vector<Vec2> out;
        // The angle of step i of the arc's steps.
        auto at = [&](int i) { return w.from + (w.to - w.from) * static_cast<float>(i) / static_cast<float>(steps); };
        // Out along the outer edge and back along the inner one, so the two runs close into a
        // single loop: a 90 degree arc gives 20 points.
        for (int i = 0; i <= steps; ++i) out.push_back(OnCircle(w.center, ro, at(i)));
        for (int i = steps; i >= 0; --i) out.push_back(OnCircle(w.center, ri, at(i)));
        return out;
    }
    }
    return {};
}

std::vector<std::vector<Vec2>> WallConvexPieces(const WallShape& w) {
    switch (w.kind) {
    case WallShape::Kind::Polygon:
        // A convex polygon of more than 8 points also gets the empty result, because a piece may
        // not exceed 8.
        if (IsConvex(w.points) && w.points.size() <= 8) return {w.points};
        return {};
    case WallShape::Kind::Segment:
        return {SegmentBox(w)};
    case WallShape::Kind::Arc: {
        int steps = ArcSteps(w);
        float ro = w.radius + w.thickness * 0.5f, ri = w.radius - w.thickness * 0.5f;
        std::vector<std::vector<Vec2>> out;
        // One four-cornered piece per step, wound counter-clockwise. Neighbours compute their
        // common angle from the same formula, so they meet without a gap.
        for (int i = 0; i < steps; ++i) {
            float a0 = w.from + (w.to - w.from) * static_cast<float>(i) / static_cast<float>(steps),
                  a1 = w.from + (w.to - w.from) * static_cast<float>(i + 1) / static_cast<float>(steps);
            out.push_back({OnCircle(w.center, ri, a0), OnCircle(w.center, ro, a0), OnCircle(w.center, ro, a1),
                           OnCircle(w.center, ri, a1)});
        }
        return out;
    }
    }
    return {};
}
