// Draws the UI canvases over the 3D scene as a world system: in the Render phase, after the
// Renderer (add it after that one), it builds the frame's draw list from the canvases and hands
// it to the GL UI renderer. Added only to windowed worlds: a headless run builds and draws
// nothing and never touches GL.
//
// Layering: the draw-list types and the GL renderer live in engine/render, which knows nothing
// of UI nodes; this library fills the list and links render. No hook between the two.
#pragma once
#include "engine/core/world.h"
#include "engine/render/ui_draw_list.h"
#include "engine/render/ui_renderer.h"

namespace engine {

class Window;

class UiDrawSystem : public System {
public:
    // Draws into the window's content rect each frame; without a window only Draw draws.
    // The GL objects go with the system: destroy the world while the window's context is current.
    explicit UiDrawSystem(Window* window = nullptr) : window_(window) {}

    // Off: frames run without drawing the UI (a run that is not presented).
    void SetDrawing(bool on) { drawing_ = on; }
    bool Drawing() const { return drawing_; }

    void Render(World& world) override;
    // Builds and draws the UI of `world` onto the bound framebuffer, a screen of width x height
    // pixels whose drawn area starts at (x, y) (a pillarboxed window).
    void Draw(World& world, int width, int height, int x = 0, int y = 0);

    // Frees the GL objects now (before the context goes); drawing again makes them anew.
    void Shutdown() { renderer_.Shutdown(); }
    UiRenderer& Renderer() { return renderer_; }
    const UiDrawList& LastList() const { return list_; }

private:
    Window* window_;
    bool drawing_ = true;
    UiDrawList list_;
    UiRenderer renderer_;
};

} // namespace engine
