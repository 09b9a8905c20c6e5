// Draws the UI canvases over the 3D scene with OpenGL 3.3 core: procedural shapes as signed
// distance fields with smooth edges, fills, generated pictures and text labels (textures cached
// by pixel id, re-uploaded only when their version changes), all alpha-blended in tree order.
// Needs a current GL context; the UI layer itself never touches GL.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/render/ui_draw_list.h"

namespace engine {

class World;

class UiRenderer {
public:
    UiRenderer() = default;
    ~UiRenderer();  // frees GL objects only if Shutdown was not called; the context must be current
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // Compiles the shader and makes the buffers (Draw does it on first use). False, with a log
    // line, when the context cannot run it.
    bool Init();
    void Shutdown();

    // Draws every active canvas of `world` onto the bound framebuffer of the given pixel size.
    // Call after the 3D renderer each frame. Leaves depth testing off and blending on.
    void Draw(World& world, int screenWidth, int screenHeight);
    // Where the drawn area starts inside the framebuffer (a pillarboxed window), in pixels.
    void SetOrigin(int x, int y) {
        originX_ = x;
        originY_ = y;
    }
    // Draws a prepared list (Draw builds one through the UI library's hook).
    void DrawList(const UiDrawList& list);

    // Draw calls and quads of the last frame (benchmarks, diagnostics).
    int LastDrawCalls() const { return drawCalls_; }
    int LastQuads() const { return quads_; }
    const UiDrawList& LastList() const { return list_; }

private:
    struct Texture {
        unsigned int name = 0;
        uint64_t version = 0;
        uint64_t lastFrame = 0;
    };
    unsigned int TextureFor(const UiPixels& px);
    void EvictUnused();

    bool ready_ = false;
    bool failed_ = false;
    unsigned int program_ = 0, vao_ = 0, vbo_ = 0;
    int locScreen_ = -1, locTex_ = -1, locTextured_ = -1;
    std::vector<float> vertices_;
    std::unordered_map<uint64_t, Texture> textures_;
    uint64_t frame_ = 0;
    UiDrawList list_;
    int originX_ = 0, originY_ = 0;
    int drawCalls_ = 0;
    int quads_ = 0;
};

} // namespace engine
