// What the window does that needs no windowing system: where a point lands in the drawn area,
// the pillarboxed content rect, screenshot names. Shared by the SDL window and the browser's.
#include <cmath>
#include <ctime>
#include <filesystem>

#include "engine/render/window.h"

namespace engine {

Vec2 WindowPointToContent(float x, float y, int windowW, int windowH, int drawableW, int drawableH,
                          const PixelRect& content) {
    float sx = windowW > 0 ? static_cast<float>(drawableW) / static_cast<float>(windowW) : 1.0f;
    float sy = windowH > 0 ? static_cast<float>(drawableH) / static_cast<float>(windowH) : 1.0f;
    // Pixel centres: the top-left pixel of the window is (0.5, drawableH - 0.5).
    float px = (x + 0.5f) * sx;
    float py = static_cast<float>(drawableH) - (y + 0.5f) * sy;
    return {px - static_cast<float>(content.x), py - static_cast<float>(content.y)};
}

PixelRect FitContent(int drawableW, int drawableH, float maxAspect) {
    PixelRect r{0, 0, drawableW, drawableH};
    if (maxAspect > 0 && drawableH > 0 && static_cast<float>(drawableW) / static_cast<float>(drawableH) > maxAspect) {
        r.width = static_cast<int>(std::lround(static_cast<float>(drawableH) * maxAspect));
        r.x = (drawableW - r.width) / 2;
    }
    return r;
}

std::string ScreenshotPathIn(const std::string& dir) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::filesystem::path base = std::filesystem::path(dir) / ("screenshot-" + std::string(stamp));
    std::string p = base.string() + ".png";
    for (int i = 2; std::filesystem::exists(p) && i < 1000; ++i) p = base.string() + "-" + std::to_string(i) + ".png";
    return p;
}

} // namespace engine
