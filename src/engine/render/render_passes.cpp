// One frame of the renderer, pass by pass, in the order Renderer::Draw runs them. The frame
// passes (collect, lights, target, resolve, evict) run once; the camera passes run for every
// active camera, lowest depth first. Each gather pass fills instance rows; the draw passes then
// read them from one buffer upload per camera.
#include <epoxy/gl.h>

#include <algorithm>
#include <vector>

#include "engine/core/node.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_components.h"
#include "engine/render/renderer_impl.h"
#include "engine/render/text_raster.h"

namespace engine {

using render_detail::Linear;
using render_detail::PrepareTimer;
using render_detail::SetInstance;

namespace {

Mat4 Billboard(const Mat4& camRot, const Vec3& pos, const Vec2& size) {
    return glm::translate(Mat4(1.0f), pos) * camRot * glm::scale(Mat4(1.0f), Vec3(size, 1.0f));
}

} // namespace

// ---- frame passes ----

// Collect: every enabled render component of the active tree into one list per kind, so the
// camera passes never walk the scene again; cameras by depth, lowest first.
void Renderer::Impl::CollectPass(World& world) {
    cameras.clear();
    lights.clear();
    meshRenderers.clear();
    sprites.clear();
    labels.clear();
    particles.clear();
    for (Node* root : world.Roots()) Collect(root);
    std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
}

void Renderer::Impl::Collect(Node* n) {
    if (!n->ActiveInTree() || n->DestroyPending()) return;
    for (auto& up : n->AllComponents()) {
        Component* c = up.get();
        if (c->Destroyed() || !c->Enabled()) continue;
        // Each kind was verified by dynamic_cast in KindOf, so the downcasts are exact.
        switch (KindOf(c)) {
            case Kind::Camera: cameras.push_back(static_cast<Camera*>(c)); break;
            case Kind::MeshRenderer: meshRenderers.push_back(static_cast<MeshRenderer*>(c)); break;
            case Kind::Light: lights.push_back(static_cast<Light*>(c)); break;
            case Kind::Sprite: sprites.push_back(static_cast<SpriteRenderer*>(c)); break;
            case Kind::Text: labels.push_back(static_cast<WorldText*>(c)); break;
            case Kind::Particles: particles.push_back(static_cast<ParticleSystem*>(c)); break;
            case Kind::None: break;
        }
    }
    for (Node* ch : n->Children()) Collect(ch);
}

// Lights: the first scene light and the first ball light; balls fall back to the scene light,
// the scene to a fixed key light, so a level without lights still reads as solid.
void Renderer::Impl::LightsPass(FrameContext& f) const {
    f.lightDir = glm::normalize(Vec3(0.35f, -0.55f, 0.75f));
    f.lightColor = Vec3(1.0f);
    bool haveScene = false, haveBall = false;
    for (Light* l : lights) {
        Vec3 col = Linear(l->color) * l->intensity;
        if (l->target == Light::Target::Scene && !haveScene) {
            f.lightDir = l->Direction();
            f.lightColor = col;
            haveScene = true;
        } else if (l->target == Light::Target::Balls && !haveBall) {
            f.ballLightDir = l->Direction();
            f.ballLightColor = col;
            haveBall = true;
        }
    }
    if (!haveBall) {
        f.ballLightDir = f.lightDir;
        f.ballLightColor = f.lightColor;
    }
    f.ambient = Linear(f.settings.ambient);
    f.fogColor = Linear(f.settings.fogColor);
    f.fogFar = std::max(f.settings.fogEnd, f.settings.fogStart + 1e-3f);
}

// Target: the whole drawable black (bars around a narrower content area), then the content
// area of the window, or of our own multisampled target when the window has no samples, with
// the state every camera pass starts from.
void Renderer::Impl::TargetPass(FrameContext& f, int windowSamples) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, f.drawableW, f.drawableH);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    // A window with samples of its own cannot take a stretched copy (the window backend opens
    // one without them where it scales the scene).
    if (f.sceneScale < 1 && windowSamples <= 1) {
        // A scaled-down scene needs a target of its own, multisampled if it can be.
        const int w = std::max(1, static_cast<int>(static_cast<float>(f.content.width) * f.sceneScale + 0.5f));
        const int h = std::max(1, static_cast<int>(static_cast<float>(f.content.height) * f.sceneScale + 0.5f));
        f.target = ScaledTarget(w, h) ? MsTarget(w, h) : 0;
        if (!f.target) f.target = ScaledTarget(w, h);
        if (f.target) f.viewport = PixelRect{0, 0, w, h};
        else f.sceneScale = 1;
    }
    if (f.sceneScale >= 1) {
        f.sceneScale = 1;
        f.target = windowSamples > 1 ? 0 : MsTarget(f.content.width, f.content.height);
        f.viewport = f.target ? PixelRect{0, 0, f.content.width, f.content.height} : f.content;
    }
    const PixelRect& vp = f.viewport;
    glBindFramebuffer(GL_FRAMEBUFFER, f.target);
    glViewport(vp.x, vp.y, vp.width, vp.height);
    glEnable(GL_SCISSOR_TEST);
    glScissor(vp.x, vp.y, vp.width, vp.height);
    if (f.target) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    glEnable(GL_MULTISAMPLE);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Meshes wind counter-clockwise about their outward normals in the left-handed world, which
    // the z flip of the view turns clockwise on screen.
    glFrontFace(GL_CW);
}

// One camera: clear, gather the instance rows, upload them, draw opaque then transparent.
void Renderer::Impl::DrawCamera(FrameContext& f, Camera& cam) {
    ++f.stats.cameras;
    CameraView view = cam.View();
    CameraContext c;
    c.camera = &cam;
    c.view = view.ViewMatrix();
    c.viewProj = view.ProjectionMatrix() * c.view;
    c.position = view.position;
    c.forward = view.rotation * Vec3(0, 0, 1);
    c.rotation = glm::mat4_cast(view.rotation);
    c.up = view.rotation * Vec3(0, 1, 0);

    ClearPass(f, c);
    {
        PrepareTimer t(f.stats);
        GatherOpaquePass(c);
        GatherSpritesPass(c);
    }
    GatherLabelsPass(c);  // not timed: rasterising and uploading a changed label is GL work
    {
        PrepareTimer t(f.stats);
        GatherParticlesPass(c);
        SortTransparentPass();
    }
    UploadInstancesPass();
    MeshPass(f, c);
    BallImpostorPass(f, c);
    TransparentPass(f, c);
    glDepthMask(GL_TRUE);
    DepthCopyPass(f, c);
}

// No camera at all: the sky's bottom colour, so the window is not garbage.
void Renderer::Impl::NoCameraPass(const FrameContext& f) const {
    Color c = f.settings.skyBottom;
    glClearColor(c.r, c.g, c.b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Resolve: our multisampled target onto the window's content area, then plain GL state for
// whatever draws next (the UI).
void Renderer::Impl::ResolvePass(const FrameContext& f) const {
    const PixelRect& content = f.content;
    if (f.target && f.sceneScale < 1) {
        // Multisamples resolve at their own size; the stretch onto the window filters.
        const PixelRect& vp = f.viewport;
        glDisable(GL_SCISSOR_TEST);
        if (f.target != scaledFbo) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, f.target);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scaledFbo);
            glBlitFramebuffer(0, 0, vp.width, vp.height, 0, 0, vp.width, vp.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(content.x, content.y, content.width, content.height);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        glUseProgram(stretchProgram);
        glUniform1i(stretchScene, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, scaledColor);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDepthMask(GL_TRUE);
    } else if (f.target) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, f.target);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glBlitFramebuffer(0, 0, content.width, content.height, content.x, content.y, content.x + content.width,
                          content.y + content.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glViewport(content.x, content.y, content.width, content.height);
    glBindVertexArray(0);
    glUseProgram(0);
}

// Evict: label textures not drawn this frame, and meshes not drawn for 240 frames (checked
// every 120), so destroyed nodes do not keep GPU memory.
void Renderer::Impl::EvictPass() {
    for (auto it = texts.begin(); it != texts.end();) {
        if (!it->second.seen) {
            glDeleteTextures(1, &it->second.tex);
            it = texts.erase(it);
        } else {
            it->second.seen = false;
            ++it;
        }
    }
    if (frame % 120 == 0)
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (frame - it->second.lastFrame > 240) {
                glDeleteVertexArrays(1, &it->second.vao);
                glDeleteBuffers(1, &it->second.vbo);
                glDeleteBuffers(1, &it->second.ibo);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
}

// ---- camera passes ----

// Clear: the camera's clear mode, then the sky gradient behind everything for Sky cameras.
void Renderer::Impl::ClearPass(FrameContext& f, const CameraContext& c) {
    const Camera& cam = *c.camera;
    const RenderSettings& S = f.settings;
    GLbitfield clearBits = 0;
    if (cam.clear == Camera::Clear::SolidColor || cam.clear == Camera::Clear::Sky) {
        Color cc = cam.clear == Camera::Clear::Sky ? S.skyBottom : cam.clearColor;
        glClearColor(cc.r, cc.g, cc.b, 1.0f);
        clearBits |= GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    } else if (cam.clear == Camera::Clear::DepthOnly) {
        clearBits |= GL_DEPTH_BUFFER_BIT;
    }
    glDepthMask(GL_TRUE);
    if (clearBits) glClear(clearBits);
    if (cam.clear == Camera::Clear::Sky && S.sky) {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glUseProgram(skyProgram);
        Vec3 top = Linear(S.skyTop), bottom = Linear(S.skyBottom);
        glUniform3fv(skyTop, 1, &top.x);
        glUniform3fv(skyBottom, 1, &bottom.x);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++f.stats.drawCalls;
    }
}

// Gather opaque: every opaque submesh sorted by material, mesh and submesh, each run one
// instanced batch (balls sharing a material are one draw); transparent submeshes are queued by
// distance and get their rows in SortTransparentPass.
void Renderer::Impl::GatherOpaquePass(const CameraContext& c) {
    opaque.clear();
    transparent.clear();
    instances.clear();
    batches.clear();
    for (MeshRenderer* mr : meshRenderers) {
        const Mesh* m = mr->GetMesh().get();
        if (!m || m->indices.empty()) continue;
        size_t subs = m->SubMeshCount();
        for (size_t s = 0; s < subs; ++s) {
            const Material* mat = mr->SharedMaterial(s).get();
            if (!mat) continue;
            if (mat->Kind() == ShaderKind::Transparent) {
                Vec3 p = mr->GetNode()->Position();
                transparent.push_back(
                    {glm::dot(p - c.position, c.forward), 0, TType::Mesh, mr, static_cast<uint32_t>(s), mat, 0, 0});
            } else {
                opaque.push_back({mat, m, static_cast<uint32_t>(s), mr});
            }
        }
    }
    std::sort(opaque.begin(), opaque.end(), [](const OpaqueItem& a, const OpaqueItem& b) {
        if (a.material != b.material) return a.material < b.material;
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        return a.subMesh < b.subMesh;
    });
    for (size_t i = 0; i < opaque.size();) {
        size_t j = i;
        const auto& head = opaque[i];
        Color col = head.material->MainColor();
        Batch b{head.material, head.mesh, head.subMesh, instances.size(), 0};
        while (j < opaque.size() && opaque[j].material == head.material && opaque[j].mesh == head.mesh &&
               opaque[j].subMesh == head.subMesh) {
            instances.emplace_back();
            SetInstance(instances.back(), opaque[j].renderer->GetNode()->WorldMatrix(), col);
            ++j;
        }
        b.count = j - i;
        batches.push_back(b);
        i = j;
    }
}

// Gather sprites: one quad row each, billboarded when it faces the camera.
void Renderer::Impl::GatherSpritesPass(const CameraContext& c) {
    for (SpriteRenderer* sp : sprites) {
        Node* n = sp->GetNode();
        Vec3 sc = n->LossyScale();
        Mat4 M = sp->faceCamera ? Billboard(c.rotation, n->Position(), sp->size * Vec2(sc.x, sc.y))
                                : n->WorldMatrix() * glm::scale(Mat4(1.0f), Vec3(sp->size, 1.0f));
        TransparentItem t{glm::dot(n->Position() - c.position, c.forward), sp->sortOrder, TType::Sprite, sp, 0,
                          nullptr, instances.size(), 1};
        instances.emplace_back();
        SetInstance(instances.back(), M, sp->color);
        transparent.push_back(t);
    }
}

// Gather labels: a texture per label (rasterised again only when its text or look changed), one
// quad row sized to the raster and shifted for its alignment.
void Renderer::Impl::GatherLabelsPass(const CameraContext& c) {
    for (WorldText* wt : labels) {
        GpuText& g = TextTexture(*wt);
        if (!g.ok || g.height <= 0) continue;
        Node* n = wt->GetNode();
        // Size() is the font size in world units; the raster may be taller (line gap, outline).
        float h = wt->Size() * static_cast<float>(g.height) / static_cast<float>(WorldText::kRasterPx);
        float w = h * static_cast<float>(g.width) / static_cast<float>(g.height);
        float shift = wt->GetAlign() == WorldText::Align::Left    ? 0.5f * w
                      : wt->GetAlign() == WorldText::Align::Right ? -0.5f * w
                                                                  : 0.0f;
        Mat4 M;
        if (wt->faceCamera) {
            Vec3 sc = n->LossyScale();
            M = glm::translate(Mat4(1.0f), n->Position()) * c.rotation *
                glm::translate(Mat4(1.0f), Vec3(shift * sc.x, 0, 0)) * glm::scale(Mat4(1.0f), Vec3(w * sc.x, h * sc.y, 1));
        } else {
            M = n->WorldMatrix() * glm::translate(Mat4(1.0f), Vec3(shift, 0, 0)) * glm::scale(Mat4(1.0f), Vec3(w, h, 1));
        }
        TransparentItem t{glm::dot(n->Position() - c.position, c.forward), 0, TType::Text, wt, 0, nullptr,
                          instances.size(), 1};
        instances.emplace_back();
        SetInstance(instances.back(), M, Color(1, 1, 1, 1));
        transparent.push_back(t);
    }
}

// Gather particles: one billboard row per live particle; the system sorts as one item at the
// mean of its particles.
void Renderer::Impl::GatherParticlesPass(const CameraContext& c) {
    for (ParticleSystem* ps : particles) {
        if (ps->Particles().empty()) continue;
        Vec3 sum(0);
        TransparentItem t{0, 0, TType::Particles, ps, 0, nullptr, instances.size(), ps->Particles().size()};
        for (const auto& p : ps->Particles()) {
            float s = ps->SizeOf(p);
            instances.emplace_back();
            SetInstance(instances.back(), Billboard(c.rotation, p.position, Vec2(s)), ps->ColorOf(p));
            sum += p.position;
        }
        t.dist = glm::dot(sum / static_cast<float>(ps->Particles().size()) - c.position, c.forward);
        transparent.push_back(t);
    }
}

// Sort transparent: transparent meshes get their rows (one renderer each), then everything
// back to front, sort order breaking ties (stable, so equal items keep scene order).
void Renderer::Impl::SortTransparentPass() {
    for (auto& t : transparent)
        if (t.type == TType::Mesh) {
            auto* mr = static_cast<const MeshRenderer*>(t.ptr);
            t.first = instances.size();
            t.count = 1;
            instances.emplace_back();
            SetInstance(instances.back(), mr->GetNode()->WorldMatrix(), t.material->MainColor());
        }
    std::stable_sort(transparent.begin(), transparent.end(), [](const TransparentItem& a, const TransparentItem& b) {
        if (a.dist != b.dist) return a.dist > b.dist;
        return a.order < b.order;
    });
}

// Upload: every instance row of this camera at once, orphaning the old store so the driver
// need not wait for the last camera's draws.
void Renderer::Impl::UploadInstancesPass() {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    size_t bytes = instances.size() * sizeof(Instance);
    if (bytes > instanceCapacity) instanceCapacity = std::max(bytes, instanceCapacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
}

bool Renderer::Impl::IsImpostor(const Batch& b, const FrameContext& f) {
    return b.material->Kind() == ShaderKind::Lit && b.mesh->sphereRadius > 0 && f.settings.sphereImpostors;
}

// Meshes: the opaque batches that are real triangles (maze, bucket, backdrops, and balls when
// impostors are off), depth-tested and culled; the camera uniforms are set once.
void Renderer::Impl::MeshPass(FrameContext& f, const CameraContext& c) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    bool uniforms = false;
    for (const Batch& b : batches) {
        if (IsImpostor(b, f)) continue;
        if (b.material->Kind() == ShaderKind::Lit) ++f.stats.ballDrawCalls;
        if (!uniforms) {
            SetMeshUniforms(f, c);
            uniforms = true;
        }
        SetMaterial(*b.material);
        DrawMesh(f.stats, *b.mesh, b.subMesh, b.first, b.count);
    }
}

// Ball impostors: Lit sphere batches as one ray-traced quad a ball, soft round edges through
// the multisample coverage; after the meshes, in the same depth-tested opaque state.
void Renderer::Impl::BallImpostorPass(FrameContext& f, const CameraContext& c) {
    bool begun = false;
    for (const Batch& b : batches) {
        if (!IsImpostor(b, f)) continue;
        ++f.stats.ballDrawCalls;
        const BallProgram& u = ball;
        if (!begun) {
            begun = true;
            glUseProgram(u.id);
            glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, &c.viewProj[0][0]);
            glUniform3fv(u.camPos, 1, &c.position.x);
            glUniform3fv(u.camUp, 1, &c.up.x);
            glUniform3fv(u.ballLightDir, 1, &f.ballLightDir.x);
            glUniform3fv(u.ballLightColor, 1, &f.ballLightColor.x);
            glUniform3fv(u.ambient, 1, &f.ambient.x);
            glUniform1i(u.fog, f.settings.fog ? 1 : 0);
            glUniform3fv(u.fogColor, 1, &f.fogColor.x);
            glUniform2f(u.fogRange, f.settings.fogStart, f.fogFar);
            glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
            glDisable(GL_CULL_FACE);
        }
        glUniform1f(u.radius, b.mesh->sphereRadius);
        DrawMesh(f.stats, *quad, 0, b.first, b.count);
    }
    if (begun) {
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        glEnable(GL_CULL_FACE);
    }
}

// Transparent: back to front with blending and no depth writes; sprites, particles and labels
// share the sprite program, transparent meshes use the mesh program, switched only on change.
void Renderer::Impl::TransparentPass(FrameContext& f, const CameraContext& c) {
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    enum class Program { None, Mesh, Sprite } program = Program::None;
    auto useSprite = [&]() {
        if (program == Program::Sprite) return;
        program = Program::Sprite;
        const SpriteProgram& u = sprite;
        glUseProgram(u.id);
        glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, &c.viewProj[0][0]);
        glUniformMatrix4fv(u.view, 1, GL_FALSE, &c.view[0][0]);
        glUniform1i(u.fog, f.settings.fog ? 1 : 0);
        glUniform3fv(u.fogColor, 1, &f.fogColor.x);
        glUniform2f(u.fogRange, f.settings.fogStart, f.fogFar);
        glUniform1i(u.tex, 0);
    };
    for (const TransparentItem& t : transparent) {
        switch (t.type) {
            case TType::Mesh: {
                if (program != Program::Mesh) {
                    SetMeshUniforms(f, c);
                    program = Program::Mesh;
                }
                SetMaterial(*t.material);
                DrawMesh(f.stats, *static_cast<const MeshRenderer*>(t.ptr)->GetMesh(), t.subMesh, t.first, t.count);
                break;
            }
            case TType::Sprite:
            case TType::Particles: {
                useSprite();
                SpriteShape shape = t.type == TType::Sprite ? static_cast<const SpriteRenderer*>(t.ptr)->shape
                                                            : static_cast<const ParticleSystem*>(t.ptr)->shape;
                glUniform1i(sprite.shape, static_cast<int>(shape));
                glUniform1i(sprite.useTex, 0);
                DrawMesh(f.stats, *quad, 0, t.first, t.count);
                break;
            }
            case TType::Text: {
                useSprite();
                glUniform1i(sprite.shape, 0);
                glUniform1i(sprite.useTex, 1);
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, texts[static_cast<const WorldText*>(t.ptr)].tex);
                DrawMesh(f.stats, *quad, 0, t.first, t.count);
                break;
            }
        }
    }
}

// Depth copy: for cameras that asked for a depth texture, this frame's depth into it; the
// target is bound again for the next camera.
void Renderer::Impl::DepthCopyPass(const FrameContext& f, const CameraContext& c) {
    if (!c.camera->depthTexture) return;
    CopyDepth(c.camera, f.target, f.viewport);
    glBindFramebuffer(GL_FRAMEBUFFER, f.target);
    glViewport(f.viewport.x, f.viewport.y, f.viewport.width, f.viewport.height);
}

// ---- helpers of the draw passes ----

void Renderer::Impl::SetMeshUniforms(const FrameContext& f, const CameraContext& c) const {
    const MeshProgram& u = mesh;
    glUseProgram(u.id);
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, &c.viewProj[0][0]);
    glUniformMatrix4fv(u.view, 1, GL_FALSE, &c.view[0][0]);
    glUniform3fv(u.camPos, 1, &c.position.x);
    glUniform3fv(u.lightDir, 1, &f.lightDir.x);
    glUniform3fv(u.lightColor, 1, &f.lightColor.x);
    glUniform3fv(u.ballLightDir, 1, &f.ballLightDir.x);
    glUniform3fv(u.ballLightColor, 1, &f.ballLightColor.x);
    glUniform3fv(u.ambient, 1, &f.ambient.x);
    glUniform1i(u.fog, f.settings.fog ? 1 : 0);
    glUniform3fv(u.fogColor, 1, &f.fogColor.x);
    glUniform2f(u.fogRange, f.settings.fogStart, f.fogFar);
}

void Renderer::Impl::SetMaterial(const Material& m) const {
    const MeshProgram& u = mesh;
    glUniform1i(u.kind, static_cast<int>(m.Kind()));
    Vec3 h = Linear(m.HasColor("_HColor") ? m.GetColor("_HColor") : Color(1, 1, 1));
    Vec3 s = Linear(m.HasColor("_SColor") ? m.GetColor("_SColor") : Color(0.6f, 0.6f, 0.65f));
    glUniform3fv(u.hColor, 1, &h.x);
    glUniform3fv(u.sColor, 1, &s.x);
    bool grad = m.HasColor("_Color2");
    glUniform1i(u.gradient, grad ? 1 : 0);
    if (grad) {
        Color c2 = m.GetColor("_Color2");
        Vec3 l = Linear(c2);
        glUniform4f(u.color2, l.x, l.y, l.z, c2.a);
    }
}

void Renderer::Impl::DrawMesh(RenderStats& stats, const Mesh& m, uint32_t sub, size_t first, size_t count) {
    GpuMesh& g = Upload(m);
    glBindVertexArray(g.vao);
    BindInstances(first);
    SubMesh sm = m.GetSubMesh(sub);
    if (sm.indexCount == 0) return;
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<size_t>(sm.firstIndex) * sizeof(uint32_t)),
                            static_cast<GLsizei>(count));
    ++stats.drawCalls;
    stats.instances += static_cast<int>(count);
}

} // namespace engine
