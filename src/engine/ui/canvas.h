// Root of a UI tree: maps 1080 x 1920 layout units onto the screen and orders canvases.
//
// Scaling: factor s = min(width / 1080, height / 1920), so the reference always fits whole; the
// canvas then extends along the longer side to fill the screen (a wider window gives a wider
// canvas, a taller one a taller canvas). Elements anchored to edges follow the screen edges;
// centred ones stay centred. The canvas node's own transform is owned by the canvas: it maps
// layout units to screen pixels, so the world position of every UI node is in screen pixels.
// Put canvases on root nodes.
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Canvas : public Component {
public:
    static constexpr float kReferenceWidth = 1080.0f;
    static constexpr float kReferenceHeight = 1920.0f;

    Canvas();
    ~Canvas() override;

    // Higher sort orders draw on top and take presses first.
    int SortOrder() const { return sortOrder_; }
    void SetSortOrder(int order) { sortOrder_ = order; }

    // Screen in pixels; updates the node's transform. Set every frame by the UI system/renderer.
    void SetScreenSize(int width, int height);
    Vec2 ScreenSize() const { return screen_; }
    // Screen pixels per layout unit.
    float ScaleFactor() const { return scale_; }
    // The canvas rect in layout units (at least 1080 x 1920), centred on the node's origin.
    Vec2 Size() const { return screen_ / scale_; }

    void Awake() override;

    // The canvas size the layout last laid the children out in.
    Vec2 LaidOutSize() const { return laidOut_; }
    void SetLaidOutSize(const Vec2& s) { laidOut_ = s; }

    // Every live canvas of every world, in creation order (the tie-break between equal sort
    // orders); the UI system filters by world and activity.
    static const std::vector<Canvas*>& All();

private:
    void Apply();
    int sortOrder_ = 0;
    Vec2 screen_{kReferenceWidth, kReferenceHeight};
    float scale_ = 1.0f;
    Vec2 laidOut_{0, 0};
};

} // namespace engine
