// Draws the game's icon (a maze ring turning over falling balls and a bucket) at one size and
// writes it as a PNG; the build runs it for every size the install puts under hicolor/. Drawn
// from distances, 4x4 samples a pixel, so small sizes stay smooth. ballmaze.svg is the same
// picture for scalable/. `--maskable` draws the web page's maskable icon: the background fills
// the square and the picture sits inside the middle 80% (the circle a launcher may cut it to).
// No libraries beyond stb's PNG writer, so the web build can run it without SDL.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
struct Rgba {
    float r, g, b, a;
};
constexpr float kPi = 3.14159265f;

// Coverage of one sample point (u, v in 0..1, y down) and its colour, painted back to front.
Rgba Sample(float u, float v, bool maskable) {
    Rgba out{0, 0, 0, 0};
    auto over = [&](bool inside, Rgba c) {
        if (!inside) return;
        out.r = c.r * c.a + out.r * (1 - c.a);
        out.g = c.g * c.a + out.g * (1 - c.a);
        out.b = c.b * c.a + out.b * (1 - c.a);
        out.a = c.a + out.a * (1 - c.a);
    };
    if (maskable) {
        out = {0.11f, 0.16f, 0.32f, 1};
        u = 0.5f + (u - 0.5f) / 0.8f;
        v = 0.5f + (v - 0.5f) / 0.8f;
    }
    // Rounded square background.
    float qx = std::max(std::fabs(u - 0.5f) - 0.34f, 0.0f), qy = std::max(std::fabs(v - 0.5f) - 0.34f, 0.0f);
    over(std::hypot(qx, qy) <= 0.12f, {0.11f, 0.16f, 0.32f, 1});
    float dx = u - 0.5f, dy = v - 0.42f;
    float r = std::hypot(dx, dy);
    float ang = std::atan2(dx, -dy) * 180.0f / kPi;  // 0 at the top, clockwise
    // Outer ring with a gap up and to the right, inner ring with a gap at the bottom left.
    over(r >= 0.27f && r <= 0.32f && !(ang > 20 && ang < 55), {0.50f, 0.83f, 1.0f, 1});
    over(r >= 0.15f && r <= 0.195f && !(ang < -135 || ang > 160), {0.36f, 0.62f, 0.95f, 1});
    // Balls: one in the middle, two falling out of the maze towards the bucket.
    struct Ball {
        float x, y, rad;
        Rgba c;
    };
    const Ball balls[] = {{0.50f, 0.42f, 0.065f, {1.0f, 0.55f, 0.25f, 1}},
                          {0.40f, 0.80f, 0.045f, {1.0f, 0.35f, 0.55f, 1}},
                          {0.58f, 0.78f, 0.045f, {1.0f, 0.85f, 0.30f, 1}}};
    for (const Ball& b : balls) over(std::hypot(u - b.x, v - b.y) <= b.rad, b.c);
    // Bucket: a cup under the balls.
    bool walls = v >= 0.76f && v <= 0.90f && ((u >= 0.30f && u <= 0.335f) || (u >= 0.665f && u <= 0.70f));
    bool floor = v >= 0.865f && v <= 0.90f && u >= 0.30f && u <= 0.70f;
    over(walls || floor, {0.95f, 0.95f, 1.0f, 1});
    return out;
}
} // namespace

int main(int argc, char** argv) {
    const bool maskable = argc == 4 && std::string(argv[3]) == "--maskable";
    if (argc != 3 && !maskable) {
        std::fprintf(stderr, "usage: make_icon SIZE OUT.png [--maskable]\n");
        return 2;
    }
    const int size = std::atoi(argv[1]);
    if (size < 8 || size > 1024) return 2;
    const size_t side = static_cast<size_t>(size);
    std::vector<unsigned char> px(side * side * 4);
    const int ss = 4;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    Rgba c = Sample((static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / ss) / static_cast<float>(size),
                                    (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / ss) / static_cast<float>(size), maskable);
                    r += c.r;  // premultiplied, so edges do not darken
                    g += c.g;
                    b += c.b;
                    a += c.a;
                }
            unsigned char* p = &px[(static_cast<size_t>(y) * side + static_cast<size_t>(x)) * 4];
            const float n = ss * ss;
            auto byte = [](float v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
            p[0] = byte(a > 0 ? r / a : 0);
            p[1] = byte(a > 0 ? g / a : 0);
            p[2] = byte(a > 0 ? b / a : 0);
            p[3] = byte(a / n);
        }
    if (!stbi_write_png(argv[2], size, size, 4, px.data(), size * 4)) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
