// The GL renderer: an engine System added only in windowed runs. Each frame it draws every
// active camera's view of the world (sky, opaque meshes with balls instanced per material,
// then transparent meshes, sprites, particles and world labels back to front).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/render/window.h"

namespace engine {

class Camera;

struct RenderSettings {
    bool fog = false;
    Color fogColor{0.80f, 0.84f, 0.95f};
    float fogStart = 20.0f;   // view distance where fog begins
    float fogEnd = 60.0f;     // view distance of full fog
    bool sky = true;          // gradient behind everything for cameras that clear to sky
    Color skyTop{0.55f, 0.70f, 0.98f};
    Color skyBottom{0.93f, 0.86f, 0.98f};
    Color ambient{0.42f, 0.42f, 0.50f};  // fills the unlit side of lit (ball) shading
    // Lit sphere meshes drawn as exact spheres on quads (4 vertices a ball) instead of triangles.
    bool sphereImpostors = true;
};

struct RenderStats {
    int drawCalls = 0;      // every draw call of the last frame
    int ballDrawCalls = 0;  // draw calls of Lit-shaded (ball) meshes
    int instances = 0;      // mesh instances drawn
    int cameras = 0;
    // CPU milliseconds of the renderer's own work (gathering, sorting, instance rows), without
    // the time spent inside GL calls.
    double prepareMs = 0;
};

class Renderer : public System {
public:
    // The window must stay open for the renderer's life; its GL context is current.
    explicit Renderer(Window& window);
    ~Renderer() override;

    // False when the shaders could not be built (the renderer then draws nothing).
    bool Ok() const;

    RenderSettings& Settings() { return settings_; }
    const RenderStats& Stats() const { return stats_; }

    // Depth texture (GL name) of a camera with depthTexture set, from its last frame; 0 if none.
    uint32_t DepthTexture(const Camera* camera) const;

    // Saves the back buffer as a PNG. Call after the frame (and any UI) is drawn, before Swap.
    bool Screenshot(const std::string& path) const { return window_.SavePng(path); }

    void BeginFrame(World& world) override;
    void Render(World& world) override;
    // Draws the world now (outside the frame loop): benchmarks, re-render before a screenshot.
    void Draw(World& world);

private:
    struct Impl;
    Window& window_;
    std::unique_ptr<Impl> impl_;
    RenderSettings settings_;
    RenderStats stats_;
};


} // namespace engine
