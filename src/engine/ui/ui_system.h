// The UI's engine system: lays out the canvases each frame, hit-tests presses against the UI
// and routes them to buttons, sliders and scroll views before the game sees them.
//
// Add it after the Finger system so it runs right after it in the input phase. A press whose
// start hits a UI element that takes presses is captured from the finger (Finger::Down() stays
// false for the game for the whole press). Draw order, which is also the order of being on
// top: canvases by sort order (equal orders by creation), within a canvas depth first, later
// siblings over earlier ones, children over their parent.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/pointer_handler.h"
#include "engine/render/ui_draw_list.h"

namespace engine {

class Canvas;
class Component;
class Node;

class UiSystem : public System {
public:
    // The screen the canvases fill, in pixels (the window's drawable size).
    void SetScreenSize(int width, int height);
    Vec2 ScreenSize() const { return screen_; }

    // How far (layout units) a press may move before a dragging parent such as a scroll view
    // takes it over from the button it started on.
    float DragThreshold() const { return dragThreshold_; }
    void SetDragThreshold(float units) { dragThreshold_ = units; }

    // Topmost active node under a screen point that takes presses, or null.
    Node* HitTest(World& world, const Vec2& screen);
    bool IsOverUi(World& world, const Vec2& screen) { return HitTest(world, screen) != nullptr; }
    // The finger's current position is over the UI.
    bool IsPointerOverUi(World& world);
    // The element holding the current press (null when none or when it went away).
    Node* PressTarget() const;

    // Sizes canvases to the screen and brings every active rect in line, top down.
    void Layout(World& world);

    // Active canvases of a world, in draw order.
    static std::vector<Canvas*> CanvasesInOrder(World& world);

    void Input(World& world) override;
    void LateFrame(World& world, float) override { Layout(world); }

private:
    void Release(const PointerEvent& e, bool inside);
    PointerHandler* Alive() const;

    Vec2 screen_{1080, 1920};
    float dragThreshold_ = 24;
    bool pressing_ = false;
    Vec2 pressPos_{0, 0};
    Vec2 lastPos_{0, 0};
    Component* target_ = nullptr;  // the handler's component
    std::weak_ptr<void> targetLife_;
    Component* dragParent_ = nullptr;
    std::weak_ptr<void> dragParentLife_;
    float pressScale_ = 1;  // screen pixels per layout unit of the pressed canvas
};

// Builds the draw list of every active canvas of `world` for a screen of width x height pixels.
// Rasterises text labels as needed (SDL_ttf, no GL).
void BuildUiDrawList(World& world, int width, int height, UiDrawList& out);

} // namespace engine
