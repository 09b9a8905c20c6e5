// Draws the UI canvases over the 3D scene with OpenGL 3.3 core: procedural shapes as signed
// distance fields with smooth edges, fills, generated pictures and text labels (textures cached
// by pixel id, re-uploaded only when their version changes), all alpha-blended in tree order.
// Needs a current GL context; the UI layer itself never touches GL.
#pragma once
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/render/ui_draw_list.h"

namespace engine {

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

    // Where the drawn area starts inside the framebuffer (a pillarboxed window), in pixels.
    void SetOrigin(int x, int y) {
        originX_ = x;
        originY_ = y;
    }
    // Draws a list onto the bound framebuffer (the list's screen size in pixels, from the
    // origin). Leaves depth testing off and blending on. The UI library's UiDrawSystem builds
    // the list from a world's canvases and calls this after the 3D renderer.
    void DrawList(const UiDrawList& list);

    // Draw calls and quads of the last frame (benchmarks, diagnostics).
    int LastDrawCalls() const { return drawCalls_; }
    int LastQuads() const { return quads_; }
    // Screen pixels the last frame's quads cover, overlaps counted each time (the fill cost).
    double LastQuadPixels() const { return quadPixels_; }
    // Label and picture textures (re)uploaded in the last frame, and their pixels.
    int LastUploads() const { return uploads_; }
    int64_t LastUploadedPixels() const { return uploadedPixels_; }

private:
    struct Texture {
        unsigned int name = 0;
        uint64_t version = 0;
        uint64_t lastFrame = 0;
    };
    unsigned int TextureFor(const UiPixels& px);
    void EvictUnused();
    void DeletePrograms();

    bool ready_ = false;
    bool failed_ = false;
    // One program per variant of the fragment shader (its shape set, radial fill or not, no
    // texture, a texture or a label's channels), made on first use.
    struct Program {
        unsigned int name = 0;
        bool failed = false;
        int locScreen = -1, locTex = -1;
        int screenW = 0, screenH = 0;  // what uScreen holds
    };
    static constexpr int kVariants = 6 * 2 * 3;
    Program* ProgramFor(int variant);
    std::array<Program, kVariants> programs_;
    unsigned int vao_ = 0, vbo_ = 0;
    std::vector<float> vertices_;
    std::unordered_map<uint64_t, Texture> textures_;
    uint64_t frame_ = 0;
    int originX_ = 0, originY_ = 0;
    int drawCalls_ = 0;
    int quads_ = 0;
    double quadPixels_ = 0;
    int uploads_ = 0;
    int64_t uploadedPixels_ = 0;
};

} // namespace engine
