// Pixels of the shop's pictures, drawn on the CPU once (the balls the first time the shop shows).
#include "game/screens/shop_pictures.h"

#include <algorithm>
#include <cmath>

namespace shop_pictures {

using engine::Color;
using engine::Vec3;

namespace {

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

float Smooth(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// The pattern's own frame, tipped towards the viewer so bands and segments read as a sphere.
Vec3 PatternFrame(const Vec3& n) {
    const float tz = 0.38f, tx = -0.55f;
    float x = n.x * std::cos(tz) - n.y * std::sin(tz);
    float y = n.x * std::sin(tz) + n.y * std::cos(tz);
    float z = n.z;
    return {x, y * std::cos(tx) - z * std::sin(tx), y * std::sin(tx) + z * std::cos(tx)};
}

// Surface colour of the ball at pattern-frame normal p: segments (style 0), latitude bands
// (style 1) or spots on the first colour (style 2). One colour: plain.
Color PatternColor(const std::vector<Color>& colors, int style, const Vec3& p) {
    const int k = static_cast<int>(colors.size());
    if (k <= 1) return colors.empty() ? Color{0.95f, 0.95f, 0.93f, 1} : colors[0];
    constexpr float kPi = 3.14159265f;
    if (style == 0) {
        float phi = std::atan2(p.z, p.x);
        int segments = 2 * k;
        int s = static_cast<int>(std::floor((phi + kPi) / (2 * kPi) * static_cast<float>(segments))) % segments;
        return colors[static_cast<size_t>(s % k)];
    }
    if (style == 1) {
        float lat = std::asin(std::clamp(p.y, -1.0f, 1.0f)) / (kPi / 2);
        int bands = 2 * k + 1;
        int b = std::clamp(static_cast<int>(std::floor((lat + 1) * 0.5f * static_cast<float>(bands))), 0, bands - 1);
        return colors[static_cast<size_t>(b % k)];
    }
    // Spots on a Fibonacci lattice, so they spread evenly over the sphere.
    constexpr int kSpots = 16;
    const float cosRadius = std::cos(0.36f);
    for (int i = 0; i < kSpots; ++i) {
        float y = 1 - (static_cast<float>(i) + 0.5f) * 2.0f / kSpots;
        float r = std::sqrt(std::max(0.0f, 1 - y * y));
        float a = static_cast<float>(i) * 2.39996323f;
        Vec3 c{r * std::cos(a), y, r * std::sin(a)};
        if (p.x * c.x + p.y * c.y + p.z * c.z > cosRadius) return colors[static_cast<size_t>(1 + i % (k - 1))];
    }
    return colors[0];
}

} // namespace

// A shaded ball with a soft shadow under it: diffuse light from the upper left, a specular
// highlight, a darker rim, supersampled edges. Rows top to bottom, straight alpha.
std::vector<uint8_t> BallPicture(const std::vector<Color>& colors, int style, int size) {
    std::vector<uint8_t> out(static_cast<size_t>(size * size * 4), 0);
    const float side = static_cast<float>(size);
    const float cx = side * 0.5f, cy = side * 0.45f, radius = side * 0.40f;
    const Vec3 light = glm::normalize(Vec3{-0.45f, 0.62f, 0.64f});
    const Vec3 half = glm::normalize(light + Vec3{0, 0, 1});
    constexpr int kSub = 3;
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            float r = 0, g = 0, b = 0, cover = 0;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    float x = (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kSub - cx) / radius;
                    float y = (cy - (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSub)) / radius;
                    float d2 = x * x + y * y;
                    if (d2 > 1) continue;
                    Vec3 n{x, y, std::sqrt(1 - d2)};
                    Color base = PatternColor(colors, style, PatternFrame(n));
                    float diffuse = std::max(0.0f, glm::dot(n, light));
                    float shade = (0.34f + 0.74f * diffuse) * (0.82f + 0.18f * n.z);
                    float specular = std::pow(std::max(0.0f, glm::dot(n, half)), 48.0f) * 0.9f +
                                 std::pow(std::max(0.0f, glm::dot(n, half)), 6.0f) * 0.10f;
                    r += base.r * shade + specular;
                    g += base.g * shade + specular;
                    b += base.b * shade + specular;
                    cover += 1;
                }
            constexpr float kSamples = kSub * kSub;
            float a = cover / kSamples;
            // The shadow: an ellipse just below the ball, under whatever the ball leaves uncovered.
            float ex = (static_cast<float>(px) + 0.5f - cx) / (radius * 0.78f);
            float ey = (static_cast<float>(py) + 0.5f - (cy + radius * 1.04f)) / (radius * 0.15f);
            float shadow = 0.38f * (1 - Smooth(0.35f, 1.0f, std::sqrt(ex * ex + ey * ey)));
            float outA = a + shadow * (1 - a);
            size_t o = static_cast<size_t>((py * size + px) * 4);
            if (outA <= 0) continue;
            // Premultiplied mix of ball over a black shadow, back to straight alpha.
            float k = cover > 0 ? 1.0f / cover : 0.0f;
            out[o + 0] = ToByte(r * k * a / outA);
            out[o + 1] = ToByte(g * k * a / outA);
            out[o + 2] = ToByte(b * k * a / outA);
            out[o + 3] = ToByte(outA);
        }
    return out;
}

// The selection frame: a gold rounded outline with a soft glow, as a picture of w x h pixels.
std::vector<uint8_t> FramePicture(int w, int h, float radius, float thickness, float glow) {
    std::vector<uint8_t> out(static_cast<size_t>(w * h * 4), 0);
    const float hx = static_cast<float>(w) * 0.5f - glow, hy = static_cast<float>(h) * 0.5f - glow;
    const Color top{1.0f, 0.93f, 0.50f, 1}, bottom{1.0f, 0.70f, 0.12f, 1};
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            float x = std::abs(static_cast<float>(px) + 0.5f - static_cast<float>(w) * 0.5f) - (hx - radius);
            float y = std::abs(static_cast<float>(py) + 0.5f - static_cast<float>(h) * 0.5f) - (hy - radius);
            float outside = std::sqrt(std::max(x, 0.0f) * std::max(x, 0.0f) + std::max(y, 0.0f) * std::max(y, 0.0f));
            float d = outside + std::min(std::max(x, y), 0.0f) - radius;  // < 0 inside the rounded rect
            float band = Smooth(-thickness - 1, -thickness, d) * (1 - Smooth(-1, 0.5f, d));
            float halo = d > 0 ? 0.55f * (1 - Smooth(0, glow, d)) : 0.0f;
            float a = std::max(band, halo);
            if (a <= 0) continue;
            Color c = Color::Lerp(top, bottom, static_cast<float>(py) / static_cast<float>(h));
            // A pale line along the middle of the band gives the frame some metal.
            float shine = 1 - Smooth(0, thickness * 0.22f, std::abs(d + thickness * 0.45f));
            c = Color::Lerp(c, Color{1, 1, 0.9f, 1}, shine * 0.6f * band);
            size_t o = static_cast<size_t>((py * w + px) * 4);
            out[o + 0] = ToByte(c.r);
            out[o + 1] = ToByte(c.g);
            out[o + 2] = ToByte(c.b);
            out[o + 3] = ToByte(a);
        }
    return out;
}

// A white "play" triangle for the video buttons.
std::vector<uint8_t> PlayPicture(int size) {
    std::vector<uint8_t> out(static_cast<size_t>(size * size * 4), 0);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            const float side = static_cast<float>(size);
            float x = (static_cast<float>(px) + 0.5f) / side, y = (static_cast<float>(py) + 0.5f) / side;
            // Triangle (0.2, 0.12) - (0.2, 0.88) - (0.88, 0.5), edges softened by a pixel.
            float e = 1.0f / side;
            float left = x - 0.2f;
            float upper = (0.88f - x) * 0.38f / 0.68f - (0.5f - y);
            float lower = (0.88f - x) * 0.38f / 0.68f - (y - 0.5f);
            float a = Smooth(-e, e, std::min({left, upper, lower}));
            if (a <= 0) continue;
            size_t o = static_cast<size_t>((py * size + px) * 4);
            out[o + 0] = out[o + 1] = out[o + 2] = 255;
            out[o + 3] = ToByte(a);
        }
    return out;
}

} // namespace shop_pictures
