// A UI image: a procedural shape (or generated picture) in its rect, tinted, optionally filled.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ui/graphic.h"
#include "engine/render/ui_draw_list.h"

namespace engine {

class Image : public Graphic {
public:
    Image() : Graphic(true) {}
    explicit Image(UiShape shape, const Color& color = {1, 1, 1, 1}) : Graphic(true), shape_(shape) { color_ = color; }

    UiShape Shape() const { return shape_; }
    void SetShape(UiShape s) { shape_ = s; }
    // Corner radius of a rounded rect, in layout units.
    float CornerRadius() const { return radius_; }
    void SetCornerRadius(float r) { radius_ = r; }
    // Ring: thickness as a fraction of the radius. Star: inner radius as a fraction of the outer.
    float ShapeParam() const { return param_; }
    void SetShapeParam(float p) { param_ = p; }

    FillMethod GetFillMethod() const { return fill_; }
    void SetFillMethod(FillMethod m) { fill_ = m; }
    FillOrigin GetFillOrigin() const { return origin_; }
    void SetFillOrigin(FillOrigin o) { origin_ = o; }
    bool FillClockwise() const { return clockwise_; }
    void SetFillClockwise(bool c) { clockwise_ = c; }
    // 0..1 (clamped); only shown when a fill method is set.
    float FillAmount() const { return amount_; }
    void SetFillAmount(float a) { amount_ = a < 0 ? 0 : a > 1 ? 1 : a; }

    // Generated picture (rows top to bottom, straight alpha), drawn through the shape's mask and
    // tinted by the colour. Empty pixels remove it.
    void SetPixels(int width, int height, std::vector<uint8_t> rgba);
    const UiPixels* Pixels() const { return pixels_ && pixels_->width > 0 ? pixels_.get() : nullptr; }

private:
    UiShape shape_ = UiShape::Rect;
    float radius_ = 24;
    float param_ = -1;  // -1: the shape's default
    FillMethod fill_ = FillMethod::None;
    FillOrigin origin_ = FillOrigin::Left;
    bool clockwise_ = true;
    float amount_ = 1;
    std::unique_ptr<UiPixels> pixels_;
};

} // namespace engine
