// The renderer's private state, shared by renderer.cpp (GL resources: programs, uploaded meshes
// and label textures, targets) and render_passes.cpp (one frame, pass by pass). Nothing outside
// those two files includes this.
#pragma once
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"

namespace engine {

class Light;
class MeshRenderer;
class ParticleSystem;
class SpriteRenderer;
class WorldText;

namespace render_detail {

inline float ToLinear(float c) { return std::pow(std::max(c, 0.0f), 2.2f); }
inline Vec3 Linear(const Color& c) { return {ToLinear(c.r), ToLinear(c.g), ToLinear(c.b)}; }

// One row of the instance buffer: model matrix and linear colour (attributes 3-7).
struct Instance {
    float m[16];
    float c[4];
};
static_assert(sizeof(Instance) == 80);

inline void SetInstance(Instance& in, const Mat4& m, const Color& c) {
    const float* src = &m[0][0];
    std::copy(src, src + 16, in.m);
    Vec3 l = Linear(c);
    in.c[0] = l.x;
    in.c[1] = l.y;
    in.c[2] = l.z;
    in.c[3] = c.a;
}

// What a component is to the renderer, decided once per dynamic type.
enum class Kind : uint8_t { None, Camera, MeshRenderer, Light, Sprite, Text, Particles };

// What every pass of one frame reads: written by the frame passes (target, lights), read by the
// camera passes, so no pass needs a long list of arguments.
struct FrameContext {
    const RenderSettings& settings;
    RenderStats& stats;
    PixelRect content{};           // the drawn (portrait) area, in window pixels
    int drawableW = 0, drawableH = 0;
    GLuint target = 0;             // the renderer's multisampled target, or 0 for the window
    PixelRect viewport{};          // the content area in the target's pixels
    float sceneScale = 1;          // the target's pixels per content pixel (Window::SceneScale)
    Vec3 lightDir{}, lightColor{}; // the scene light (linear colour times intensity)
    Vec3 ballLightDir{}, ballLightColor{};
    Vec3 ambient{}, fogColor{};    // linear
    float fogFar = 0;              // fog end, kept above its start
};

// One camera's view, shared by that camera's passes.
struct CameraContext {
    Camera* camera = nullptr;
    Mat4 view, viewProj, rotation;
    Vec3 position, forward, up;
};

// Adds the time from construction to destruction to the frame's prepareMs: the renderer's own
// CPU work, kept apart from time inside GL calls.
class PrepareTimer {
public:
    explicit PrepareTimer(RenderStats& stats) : stats_(stats), start_(std::chrono::steady_clock::now()) {}
    ~PrepareTimer() {
        stats_.prepareMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
    }
    PrepareTimer(const PrepareTimer&) = delete;
    PrepareTimer& operator=(const PrepareTimer&) = delete;

private:
    RenderStats& stats_;
    std::chrono::steady_clock::time_point start_;
};

} // namespace render_detail

struct Renderer::Impl {
    using FrameContext = render_detail::FrameContext;
    using CameraContext = render_detail::CameraContext;
    using Instance = render_detail::Instance;
    using Kind = render_detail::Kind;

    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        uint64_t version = 0;
        int64_t lastFrame = 0;
    };
    struct GpuText {
        GLuint tex = 0;
        uint64_t version = 0;
        int width = 0, height = 0;
        bool ok = false;
        bool seen = false;
    };
    struct MeshProgram {
        GLuint id = 0;
        GLint viewProj, view, kind, hColor, sColor, gradient, color2, camPos, lightDir, lightColor, ballLightDir,
            ballLightColor, ambient, fog, fogColor, fogRange;
    };
    struct BallProgram {
        GLuint id = 0;
        GLint viewProj, camPos, camUp, radius, ballLightDir, ballLightColor, ambient, fog, fogColor, fogRange;
    };
    struct SpriteProgram {
        GLuint id = 0;
        GLint viewProj, view, shape, useTex, tex, fog, fogColor, fogRange;
    };
    struct OpaqueItem {
        const Material* material;
        const Mesh* mesh;
        uint32_t subMesh;
        const MeshRenderer* renderer;
    };
    struct Batch {
        const Material* material;
        const Mesh* mesh;
        uint32_t subMesh;
        size_t first, count;  // in the frame's instance array
    };
    enum class TType : uint8_t { Mesh, Sprite, Text, Particles };
    struct TransparentItem {
        float dist;
        int order;
        TType type;
        const void* ptr;
        uint32_t subMesh;
        const Material* material;
        size_t first, count;
    };

    MeshProgram mesh;
    BallProgram ball;
    SpriteProgram sprite;
    GLuint skyProgram = 0;
    GLint skyTop = -1, skyBottom = -1;
    GLuint stretchProgram = 0;
    GLint stretchScene = -1;
    GLuint emptyVao = 0;
    GLuint instanceVbo = 0;
    size_t instanceCapacity = 0;
    std::shared_ptr<Mesh> quad = Mesh::Quad();
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const WorldText*, GpuText> texts;
    std::unordered_map<std::type_index, Kind> kinds;
    int64_t frame = 0;
    bool ok = false;

    // Offscreen multisampled target used when the window's own framebuffer has no samples.
    GLuint msFbo = 0, msColor = 0, msDepth = 0;
    int msW = 0, msH = 0, msSamples = 0;
    bool msFailed = false;
    // Single-sampled target of a scaled-down scene (its colour a texture): drawn into when there
    // is no multisampled one, else the multisampled one is resolved into it; then stretched onto
    // the window.
    GLuint scaledFbo = 0, scaledColor = 0, scaledDepth = 0;
    int scaledW = 0, scaledH = 0;
    bool scaledFailed = false;
    GLuint ScaledTarget(int w, int h);
    struct DepthTarget {
        GLuint fbo = 0, tex = 0;
        int w = 0, h = 0;
    };
    std::unordered_map<const Camera*, DepthTarget> depthTargets;
    bool depthBlitWarned = false;

    // Per-frame scratch, kept for its capacity.
    std::vector<Camera*> cameras;
    std::vector<Light*> lights;
    std::vector<MeshRenderer*> meshRenderers;
    std::vector<SpriteRenderer*> sprites;
    std::vector<WorldText*> labels;
    std::vector<ParticleSystem*> particles;
    std::vector<OpaqueItem> opaque;
    std::vector<Batch> batches;
    std::vector<TransparentItem> transparent;
    std::vector<Instance> instances;

    // ---- GL resources (renderer.cpp) ----
    bool Init();
    ~Impl();
    Kind KindOf(Component* c);
    GpuMesh& Upload(const Mesh& m);
    // Points the instance attributes of the bound VAO at `first` in the instance buffer.
    void BindInstances(size_t first);
    GpuText& TextTexture(const WorldText& t);
    // The multisampled offscreen target of the content size; 0 when it cannot be made.
    GLuint MsTarget(int w, int h);
    void CopyDepth(const Camera* cam, GLuint from, const PixelRect& r);

    // ---- The frame's passes, in the order Renderer::Draw runs them (render_passes.cpp) ----
    void CollectPass(World& world);
    void LightsPass(FrameContext& f) const;
    void TargetPass(FrameContext& f, int windowSamples);
    void DrawCamera(FrameContext& f, Camera& cam);
    void NoCameraPass(const FrameContext& f) const;
    void ResolvePass(const FrameContext& f) const;
    void EvictPass();

    // ---- One camera's passes, in DrawCamera's order ----
    void ClearPass(FrameContext& f, const CameraContext& c);
    void GatherOpaquePass(const CameraContext& c);
    void GatherSpritesPass(const CameraContext& c);
    void GatherLabelsPass(const CameraContext& c);
    void GatherParticlesPass(const CameraContext& c);
    void SortTransparentPass();
    void UploadInstancesPass();
    void MeshPass(FrameContext& f, const CameraContext& c);
    void BallImpostorPass(FrameContext& f, const CameraContext& c);
    void TransparentPass(FrameContext& f, const CameraContext& c);
    void DepthCopyPass(const FrameContext& f, const CameraContext& c);

    // Helpers of the draw passes.
    void Collect(Node* n);
    void SetMeshUniforms(const FrameContext& f, const CameraContext& c) const;
    void SetMaterial(const Material& m) const;
    void DrawMesh(RenderStats& stats, const Mesh& m, uint32_t sub, size_t first, size_t count);
    // A Lit sphere batch drawn as ray-traced quads (when the settings allow impostors).
    static bool IsImpostor(const Batch& b, const FrameContext& f);
};

} // namespace engine
