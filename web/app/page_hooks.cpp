// What the page's tests read from the running game (web/tests): the maze's pivot on the screen
// and the screen angle of its up direction, and the stored level and gems. Called between frames.
#include <emscripten.h>

#include <cmath>

#include "app/frame_driver.h"
#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/render/render_components.h"
#include "engine/ui/ui_draw_system.h"
#include "game/base/game_storage.h"
#include "game/level/level.h"
#include "game/level/level_builder.h"
#include "game/level/level_manager.h"

extern "C" {

// [0], [1]: the pivot in content pixels (origin bottom-left); [2]: where the maze's up points on
// the screen, degrees clockwise from screen up. Null when no level is built.
EMSCRIPTEN_KEEPALIVE const float* ballmaze_maze_probe() {
    static float out[3];
    engine::World* world = app::PageWorld();
    LevelManager* lm = world ? LevelManager::instance(*world) : nullptr;
    Level* level = lm ? lm->CurrentLevel : nullptr;
    LevelLayout* layout = level ? level->GetNode()->GetComponent<LevelLayout>() : nullptr;
    engine::Node* maze = layout ? layout->maze : nullptr;
    engine::Camera* cam = maze ? engine::Camera::Main(maze->GetWorld()) : nullptr;
    if (!cam) return nullptr;
    const engine::Vec3 p = maze->Position();
    const engine::Vec3 up = maze->Rotation() * engine::Vec3(0, 1, 0);
    const engine::Vec3 a = cam->View().WorldToScreen(p), b = cam->View().WorldToScreen(p + up);
    out[0] = a.x;
    out[1] = a.y;
    out[2] = std::atan2(b.x - a.x, b.y - a.y) * 57.29578f;
    return out;
}

EMSCRIPTEN_KEEPALIVE int ballmaze_stored_level() {
    engine::World* world = app::PageWorld();
    return world ? static_cast<int>(GameStorage::Keys(*world).GetInt("current_level", 0)) : 0;
}

EMSCRIPTEN_KEEPALIVE int ballmaze_stored_gems() {
    engine::World* world = app::PageWorld();
    return world ? static_cast<int>(GameStorage::Keys(*world).GetInt("gem_counter", 0)) : 0;
}

} // extern "C"

// The UI's last frame for web/tests/frames.mjs: quads, draw calls, the screen pixels the quads
// cover (overlaps counted each time), textures uploaded and their pixels. Null without a UI.
extern "C" EMSCRIPTEN_KEEPALIVE const double* ballmaze_ui_stats() {
    static double out[5];
    engine::World* world = app::PageWorld();
    auto* ui = world ? world->GetSystem<engine::UiDrawSystem>() : nullptr;
    if (!ui) return nullptr;
    const engine::UiRenderer& r = ui->Renderer();
    out[0] = r.LastQuads();
    out[1] = r.LastDrawCalls();
    out[2] = r.LastQuadPixels();
    out[3] = r.LastUploads();
    out[4] = static_cast<double>(r.LastUploadedPixels());
    return out;
}
