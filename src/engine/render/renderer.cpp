// OpenGL 3.3 drawing of the scene components: the renderer's GL resources (programs, uploaded
// meshes and label textures, render targets) and its public face. The frame itself is drawn by
// the passes in render_passes.cpp, the GLSL is in shaders.cpp. The only files of the engine's
// scene side that issue GL calls (with the UI renderer). Colours are authored in sRGB; shading
// runs in linear light and converts back on output.
#include "engine/render/renderer.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#else
#include <SDL.h>
#endif
#include <epoxy/gl.h>

#include <algorithm>
#include <typeindex>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/render/gl_program.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_components.h"
#include "engine/render/renderer_impl.h"
#include "engine/render/shaders.h"
#include "engine/render/text_raster.h"

namespace engine {

// Caches the answer under the exact dynamic type, so the cast chain runs once per type. A class
// derived from Light gets its own key but still maps to Kind::Light, and a type that matches
// nothing is cached as None. c must not be null, since typeid needs the object.
Renderer::Impl::Kind Renderer::Impl::KindOf(Component* c) {
    auto key = std::type_index(typeid(*c));
    auto it = kinds.find(key);
    if (it != kinds.end()) return it->second;
    Kind k = Kind::None;
    // The first match wins, so a type derived from two of these classes takes the earlier kind.
    if (dynamic_cast<Camera*>(c)) k = Kind::Camera;
    else if (dynamic_cast<MeshRenderer*>(c)) k = Kind::MeshRenderer;
    else if (dynamic_cast<Light*>(c)) k = Kind::Light;
    else if (dynamic_cast<SpriteRenderer*>(c)) k = Kind::Sprite;
    else if (dynamic_cast<WorldText*>(c)) k = Kind::Text;
    else if (dynamic_cast<ParticleSystem*>(c)) k = Kind::Particles;
    kinds.emplace(key, k);
    return k;
}

// Needs a current GL context. Returns false if any program fails to build, before any uniform is
// looked up or buffer made; the constructor keeps that result in ok, and Draw then returns early.
bool Renderer::Impl::Init() {
    auto link = [](const shaders::ProgramSource& s) { return BuildGlProgram(s.vertex, s.fragment, "renderer"); };
    mesh.id = link(shaders::Mesh());
    sprite.id = link(shaders::Sprite());
    skyProgram = link(shaders::Sky());
    ball.id = link(shaders::Ball());
    stretchProgram = link(shaders::Stretch());
    if (!mesh.id || !sprite.id || !skyProgram || !ball.id || !stretchProgram) return false;
    // glGetUniformLocation returns -1 for a name the linker dropped, and GL ignores uniform writes
    // to -1, so an unused uniform needs no special case.
    auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    GLuint p = mesh.id;
    mesh.viewProj = u(p, "uViewProj");
    mesh.view = u(p, "uView");
    mesh.kind = u(p, "uKind");
    mesh.hColor = u(p, "uHColor");
    mesh.sColor = u(p, "uSColor");
    mesh.gradient = u(p, "uGradient");
    mesh.color2 = u(p, "uColor2");
    mesh.camPos = u(p, "uCamPos");
    mesh.lightDir = u(p, "uLightDir");
    mesh.lightColor = u(p, "uLightColor");
    mesh.ballLightDir = u(p, "uBallLightDir");
    mesh.ballLightColor = u(p, "uBallLightColor");
    mesh.ambient = u(p, "uAmbient");
    mesh.fog = u(p, "uFog");
    mesh.fogColor = u(p, "uFogColor");
    mesh.fogRange = u(p, "uFogRange");
    // Locations belong to one program, so names shared with the mesh shader are looked up again
    // here.
    p = ball.id;
    ball.viewProj = u(p, "uViewProj");
    ball.camPos = u(p, "uCamPos");
    ball.camUp = u(p, "uCamUp");
    ball.radius = u(p, "uRadius");
    ball.ballLightDir = u(p, "uBallLightDir");
    ball.ballLightColor = u(p, "uBallLightColor");
    ball.ambient = u(p, "uAmbient");
    ball.fog = u(p, "uFog");
    ball.fogColor = u(p, "uFogColor");
    ball.fogRange = u(p, "uFogRange");
    p = sprite.id;
    sprite.viewProj = u(p, "uViewProj");
    sprite.view = u(p, "uView");
    sprite.shape = u(p, "uShape");
    sprite.useTex = u(p, "uUseTex");
    sprite.tex = u(p, "uTex");
    sprite.fog = u(p, "uFog");
    sprite.fogColor = u(p, "uFogColor");
    sprite.fogRange = u(p, "uFogRange");
    skyTop = u(skyProgram, "uTop");
    skyBottom = u(skyProgram, "uBottom");
    stretchScene = u(stretchProgram, "uScene");
    // A core profile draw needs a vertex array bound even when the shader reads no vertex
    // attributes; this one is given none.
    glGenVertexArrays(1, &emptyVao);
    glGenBuffers(1, &instanceVbo);
    return true;
}

// Also runs after a failed Init: names never created are still 0, and GL ignores deletes of 0.
Renderer::Impl::~Impl() {
    // With the window already closed there is nothing left to free.
#ifdef __EMSCRIPTEN__
    if (emscripten_webgl_get_current_context() == 0) return;
#else
    if (!SDL_GL_GetCurrentContext()) return;
#endif
    for (auto& [k, g] : meshes) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
    }
    for (auto& [k, t] : texts) glDeleteTextures(1, &t.tex);
    for (auto& [k, d] : depthTargets) {
        glDeleteFramebuffers(1, &d.fbo);
        glDeleteTextures(1, &d.tex);
    }
    if (msFbo) glDeleteFramebuffers(1, &msFbo);
    if (msColor) glDeleteRenderbuffers(1, &msColor);
    if (msDepth) glDeleteRenderbuffers(1, &msDepth);
    if (scaledFbo) glDeleteFramebuffers(1, &scaledFbo);
    if (scaledColor) glDeleteTextures(1, &scaledColor);
    if (scaledDepth) glDeleteRenderbuffers(1, &scaledDepth);
    glDeleteBuffers(1, &instanceVbo);
    glDeleteVertexArrays(1, &emptyVao);
    glDeleteProgram(mesh.id);
    glDeleteProgram(sprite.id);
    glDeleteProgram(ball.id);
    glDeleteProgram(skyProgram);
    glDeleteProgram(stretchProgram);
}

Renderer::Impl::GpuMesh& Renderer::Impl::Upload(const Mesh& m) {
    GpuMesh& g = meshes[&m];
    // Stamped before the early return, so reusing an unchanged mesh also counts as use in this
    // frame.
    g.lastFrame = frame;
    // The vao test catches a new entry, whose version of 0 could otherwise equal the mesh's own.
    if (g.vao && g.version == m.Version()) return g;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
    }
    g.version = m.Version();
    // Bound first because the attribute pointers and the index buffer binding below are recorded
    // in the bound vertex array.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(MeshVertex)),
                 m.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)),
                 m.indices.data(), GL_STATIC_DRAW);
    // Attributes 3 to 6 are the matrix columns and 7 is the colour, each advancing once per
    // instance. Their pointers are not set here, so BindInstances must run on this vertex array
    // before a draw.
    for (GLuint a = 3; a <= 7; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    return g;
}

// GL 3.3 has no draw call with a base instance, so a batch that starts partway through the buffer
// is reached by moving the pointers. With 80-byte rows, first = 10 gives base 800: columns at 800,
// 816, 832 and 848, colour at 864.
void Renderer::Impl::BindInstances(size_t first) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const size_t base = first * sizeof(Instance);
    for (int col = 0; col < 4; ++col)
        glVertexAttribPointer(static_cast<GLuint>(3 + col), 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(base + static_cast<size_t>(col) * 16));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(base + offsetof(Instance, c)));
}

// Rasterizes and uploads a label only when its version changes. The entry comes back even on
// failure, so check ok before using tex, which may be 0 or hold an earlier image.
Renderer::Impl::GpuText& Renderer::Impl::TextTexture(const WorldText& t) {
    GpuText& g = texts[&t];
    g.seen = true;
    // Version 0 marks an entry that was never filled, so it never counts as a hit.
    if (g.version == t.Version() && g.version != 0) return g;
    // Recorded before rasterizing, so a label that fails is not tried again until its version
    // changes.
    g.version = t.Version();
    TextBitmap bmp;
    g.ok = t.Rasterize(bmp);
    if (!g.ok) return g;
    if (!g.tex) glGenTextures(1, &g.tex);
    g.width = bmp.width;
    g.height = bmp.height;
    glBindTexture(GL_TEXTURE_2D, g.tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, bmp.width, bmp.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, bmp.rgba.data());
    // glTexImage2D replaced level 0 only; the mipmapped minifying filter needs the smaller levels
    // rebuilt from it.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return g;
}

// Built on first use and given new storage when the size changes. A cache hit returns without
// binding the framebuffer.
GLuint Renderer::Impl::MsTarget(int w, int h) {
    if (msFailed) return 0;
    if (msFbo && msW == w && msH == h) return msFbo;
    if (!msFbo) {
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        // Takes at most 4 samples. Below 2 there would be no smoothing, so the target is given up
        // for good.
        msSamples = std::min(4, static_cast<int>(maxSamples));
        if (msSamples < 2) {
            msFailed = true;
            return 0;
        }
        glGenFramebuffers(1, &msFbo);
        glGenRenderbuffers(1, &msColor);
        glGenRenderbuffers(1, &msDepth);
    }
    msW = w;
    msH = h;
    // Colour and depth must share one sample count for the framebuffer to be complete.
    glBindRenderbuffer(GL_RENDERBUFFER, msColor);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, msSamples, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, msDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, msSamples, GL_DEPTH24_STENCIL8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, msDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Warning("renderer: no multisampled target; drawing without anti-aliasing");
        // Stays set, so later calls return 0 at once and the warning is logged only once.
        msFailed = true;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return 0;
    }
    Log::Info("renderer: drawing through a ", msSamples, "x multisampled target");
    return msFbo;
}

// Follows the same reuse and permanent-failure rules as MsTarget, but with single-sampled storage.
GLuint Renderer::Impl::ScaledTarget(int w, int h) {
    if (scaledFailed) return 0;
    if (scaledFbo && scaledW == w && scaledH == h) return scaledFbo;
    if (!scaledFbo) {
        glGenFramebuffers(1, &scaledFbo);
        glGenTextures(1, &scaledColor);
        glGenRenderbuffers(1, &scaledDepth);
    }
    scaledW = w;
    scaledH = h;
    glBindTexture(GL_TEXTURE_2D, scaledColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Only level 0 exists, and the default minifying filter expects mipmaps, which would leave the
    // texture incomplete for sampling.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, scaledDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, scaledFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scaledColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, scaledDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Warning("renderer: no target for a scaled scene; drawing it at full size");
        scaledFailed = true;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return 0;
    }
    Log::Info("renderer: drawing the scene at ", w, "x", h);
    return scaledFbo;
}

// Blits the depth of rectangle r from framebuffer `from` into the camera's own texture,
// reallocating it when r changes size.
void Renderer::Impl::CopyDepth(const Camera* cam, GLuint from, const PixelRect& r) {
    DepthTarget& d = depthTargets[cam];
    if (!d.fbo || d.w != r.width || d.h != r.height) {
        if (!d.fbo) {
            glGenFramebuffers(1, &d.fbo);
            glGenTextures(1, &d.tex);
        }
        d.w = r.width;
        d.h = r.height;
        glBindTexture(GL_TEXTURE_2D, d.tex);
        // A depth blit needs matching formats; this is the one MsTarget and ScaledTarget use.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, d.w, d.h, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, d.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, d.tex, 0);
        // With no colour attachment, draw and read buffers must be off or desktop GL 3.3 calls the
        // framebuffer incomplete.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.fbo);
    // In the window the content starts at r.x, r.y; in an offscreen target it starts at 0, 0. With
    // r.x = 100 and width 600, the window is read from x 100 to 700, a target from 0 to 600.
    int sx = from == 0 ? r.x : 0, sy = from == 0 ? r.y : 0;
    // Source and destination sizes are equal, as a multisampled source requires, and depth can
    // only be blitted with GL_NEAREST.
    glBlitFramebuffer(sx, sy, sx + r.width, sy + r.height, 0, 0, d.w, d.h, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    if (glGetError() != GL_NO_ERROR && !depthBlitWarned) {
        Log::Warning("renderer: copying the depth buffer into a texture failed");
        depthBlitWarned = true;
    }
    // Puts `from` back for both reading and drawing, so later drawing does not land in the depth
    // copy.
    glBindFramebuffer(GL_FRAMEBUFFER, from);
}

Renderer::Renderer(Window& window) : window_(window), impl_(std::make_unique<Impl>()) {
    // The short circuit keeps Init from making GL calls when the window is not open.
    impl_->ok = window.IsOpen() && impl_->Init();
    if (!impl_->ok) Log::Error("renderer: not ready; nothing will be drawn");
}

// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
Renderer::~Renderer() = default;

bool Renderer::Ok() const { return impl_->ok; }

uint32_t Renderer::DepthTexture(const Camera* camera) const {
    // Uses find, not operator[], so asking about a camera never creates an empty entry.
    auto it = impl_->depthTargets.find(camera);
    return it == impl_->depthTargets.end() ? 0 : it->second.tex;
}

void Renderer::BeginFrame(World& world) {
    PixelRect r = window_.ContentRect();
    Camera::SetScreenSize(world, static_cast<float>(r.width), static_cast<float>(r.height));
}

void Renderer::Render(World& world) { Draw(world); }

// The frame, pass by pass (render_passes.cpp); each pass reads and writes the frame context.
void Renderer::Draw(World& world) {
    // Reset before the early returns, so a skipped frame reports zeros and not the previous
    // counts.
    stats_ = {};
    if (!impl_->ok) return;
    Impl& I = *impl_;
    // Advanced before any pass, so every mesh uploaded in this draw is stamped with the same
    // number.
    ++I.frame;
    // Holds references to the settings and stats, so passes update the renderer's counters
    // directly.
    Impl::FrameContext f{settings_, stats_};
    window_.DrawableSize(f.drawableW, f.drawableH);
    f.content = window_.ContentRect();
    // An empty content area, as with a minimized window, stops here before any zero-sized target
    // is requested.
    if (f.content.width <= 0 || f.content.height <= 0) return;
    f.sceneScale = window_.SceneScale();
    // Repeated from BeginFrame because Draw can also be called outside the frame loop.
    Camera::SetScreenSize(world, static_cast<float>(f.content.width), static_cast<float>(f.content.height));

    {
        // The scope ends the timer before TargetPass, keeping that pass out of prepareMs.
        render_detail::PrepareTimer t(stats_);
        I.CollectPass(world);
        I.LightsPass(f);
    }
    // Must precede the cameras, which read the target and viewport from f.
    I.TargetPass(f, window_.Samples());
    for (Camera* cam : I.cameras) I.DrawCamera(f, *cam);
    if (I.cameras.empty()) I.NoCameraPass(f);
    // Runs after the last camera, once the target holds the whole picture.
    I.ResolvePass(f);
    I.EvictPass();
}

} // namespace engine
