// Flat, GL-free description of what the UI draws this frame: one item per quad, in draw order.
// It is the UI renderer's input format, so it lives with render; the UI library (which links
// render, never the reverse) fills it and its UiDrawSystem hands it to the renderer.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"

namespace engine {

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
    // A label in one quad: its pixels hold the glyphs' coverage in red, the outline's in green
    // and the shadow's in blue. `color` tints the glyphs, these the outline and the shadow, drawn
    // under them in that order.
    bool label = false;
    Color outlineColor{0, 0, 0, 0};
    Color shadowColor{0, 0, 0, 0};
    bool clip = false;                 // scissor to clipRect (screen pixels x0, y0, x1, y1)
    Vec4 clipRect{0, 0, 0, 0};
};

struct UiDrawList {
    std::vector<UiDrawItem> items;
    int screenWidth = 0;
    int screenHeight = 0;
    void Clear() { items.clear(); }
};

} // namespace engine
