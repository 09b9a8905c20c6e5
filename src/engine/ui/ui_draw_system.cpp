/*
 * Turns the world's canvases into a draw list, refilled on each draw, and hands it to the renderer
 * with the origin of the drawn area.
 */
#include "engine/ui/ui_draw_system.h"

#include "engine/render/window.h"
#include "engine/ui/ui_system.h"

namespace engine {

void UiDrawSystem::Render(World& world) {
    if (!drawing_ || !window_) return;
    PixelRect content = window_->ContentRect();
    Draw(world, content.width, content.height, content.x, content.y);
}

void UiDrawSystem::Draw(World& world, int width, int height, int x, int y) {
    BuildUiDrawList(world, width, height, list_);
    renderer_.SetOrigin(x, y);
    renderer_.DrawList(list_);
}

} // namespace engine
