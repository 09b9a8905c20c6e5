// Flat, GL-free description of what the UI draws this frame: one item per quad, in draw order.
// engine_ui fills it; the UI renderer consumes it. Header-only and kept here, in the lower library,
// because the UI library links the render library, not the reverse.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class World;

// Procedural outline of an image, drawn as a signed distance field inside its rect.
enum class UiShape : uint8_t { Rect, RoundedRect, Circle, Ring, Star, Gem, Lock, Hand };

// How a fill amount hides part of an image.
enum class FillMethod : uint8_t { None, Horizontal, Vertical, Radial360 };
// Horizontal: Left/Right; vertical: Bottom/Top; radial: where the sweep starts.
enum class FillOrigin : uint8_t { Left, Right, Bottom, Top };

// CPU pixels a draw item may carry (a generated picture or a rasterised label).
// `version` changes whenever the pixels do; `id` never repeats, so a renderer can cache by it.
struct UiPixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // rows top to bottom, straight alpha
    uint64_t version = 0;
    uint64_t id = NextId();
    static uint64_t NextId() {
        static uint64_t next = 1;
        return next++;
    }
};

struct UiDrawItem {
    // The quad in screen pixels: corner (u, v) = origin + u * axisX + v * axisY, u, v in 0..1,
    // (0, 0) the rect's bottom-left.
    Vec2 origin{0, 0};
    Vec2 axisX{0, 0};
    Vec2 axisY{0, 0};
    Color color;
    UiShape shape = UiShape::Rect;
    float radius = 0;       // rounded rect corner radius, in pixels along axisX
    float param = 0;        // ring thickness (fraction of the radius), star inner ratio
    FillMethod fill = FillMethod::None;
    FillOrigin fillOrigin = FillOrigin::Left;
    bool fillClockwise = true;
    float fillAmount = 1;
    const UiPixels* pixels = nullptr;  // multiplied with colour; null: flat colour
    bool clip = false;                 // scissor to clipRect (screen pixels x0, y0, x1, y1)
    Vec4 clipRect{0, 0, 0, 0};
};

struct UiDrawList {
    std::vector<UiDrawItem> items;
    int screenWidth = 0;
    int screenHeight = 0;
    void Clear() { items.clear(); }
};

// Set by the UI library when its first canvas is made: builds the list for a world and screen.
using UiDrawListBuilder = void (*)(World&, int width, int height, UiDrawList& out);
inline UiDrawListBuilder& UiDrawListHook() {
    static UiDrawListBuilder fn = nullptr;
    return fn;
}

} // namespace engine
