// OpenGL 3.3 drawing of the scene components. The only file of the engine's scene side that
// issues GL calls (with the UI renderer). Colours are authored in sRGB; shading runs in linear
// light and converts back on output.
#include "engine/render/renderer.h"
#include "engine/render/gl_program.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_components.h"
#include "engine/render/text_raster.h"

namespace engine {

namespace {

const char* kMeshVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
uniform mat4 uViewProj;
uniform mat4 uView;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUv;
out vec4 vColor;
out float vDist;
void main() {
    mat4 M = mat4(iM0, iM1, iM2, iM3);
    vec4 w = M * vec4(aPos, 1.0);
    mat3 m3 = mat3(M);
    // Inverse-transpose of rotation * scale without inverting per vertex.
    vec3 s2 = vec3(dot(m3[0], m3[0]), dot(m3[1], m3[1]), dot(m3[2], m3[2]));
    vNormal = m3 * (aNormal / max(s2, vec3(1e-8)));
    vWorld = w.xyz;
    vUv = aUv;
    vColor = iColor;
    vDist = length((uView * w).xyz);
    gl_Position = uViewProj * w;
}
)";

const char* kCommonFs = R"(
uniform int uFog;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
vec3 ApplyFog(vec3 c, float dist) {
    if (uFog == 0) return c;
    float f = clamp((dist - uFogRange.x) / max(uFogRange.y - uFogRange.x, 1e-4), 0.0, 1.0);
    return mix(c, uFogColor, f);
}
vec3 ToDisplay(vec3 c) { return pow(max(c, vec3(0.0)), vec3(1.0 / 2.2)); }
uniform vec3 uBallLightDir;  // direction the light travels
uniform vec3 uBallLightColor;
uniform vec3 uAmbient;
vec3 ShadeLit(vec3 base, vec3 N, vec3 V) {
    vec3 L = -normalize(uBallLightDir);
    float ndl = dot(N, L);
    float wrap = clamp((ndl + 0.35) / 1.35, 0.0, 1.0);
    vec3 H = normalize(L + V);
    float specular = pow(clamp(dot(N, H), 0.0, 1.0), 48.0) * 0.45 * step(0.0, ndl);
    float rim = pow(1.0 - clamp(dot(N, V), 0.0, 1.0), 3.0) * 0.18;
    return base * (uAmbient + uBallLightColor * wrap) + uBallLightColor * specular + vec3(rim);
}
)";

const char* kMeshFs = R"(
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUv;
in vec4 vColor;
in float vDist;
uniform int uKind;          // 0 toon, 1 lit, 2 unlit, 3 transparent
uniform vec3 uHColor;
uniform vec3 uSColor;
uniform int uGradient;
uniform vec4 uColor2;
uniform vec3 uCamPos;
uniform vec3 uLightDir;     // direction the light travels
uniform vec3 uLightColor;
out vec4 fragColor;
void main() {
    vec4 base = vColor;
    if (uGradient != 0) base = mix(uColor2, vColor, clamp(vUv.y, 0.0, 1.0));
    vec3 c = base.rgb;
    if (uKind <= 1) {
        vec3 N = normalize(vNormal);
        vec3 V = normalize(uCamPos - vWorld);
        if (!gl_FrontFacing) N = -N;
        if (uKind == 0) {
            vec3 L = -normalize(uLightDir);
            float ndl = dot(N, L);
            // Three soft-edged bands between shadow and highlight tints.
            float ramp = 0.5 * smoothstep(-0.04, 0.04, ndl) + 0.5 * smoothstep(0.42, 0.5, ndl);
            c = base.rgb * mix(uSColor, uHColor, ramp) * uLightColor;
            float rim = pow(1.0 - clamp(dot(N, V), 0.0, 1.0), 4.0);
            c += uHColor * base.rgb * rim * 0.35;
        } else {
            c = ShadeLit(base.rgb, N, V);
        }
    }
    c = ApplyFog(c, vDist);
    fragColor = vec4(ToDisplay(c), uKind == 3 ? base.a : 1.0);
}
)";

const char* kSpriteFs = R"(
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUv;
in vec4 vColor;
in float vDist;
uniform int uShape;     // 0 square, 1 circle, 2 soft circle, 3 ring, 4 star, 5 rounded rect
uniform int uUseTex;
uniform sampler2D uTex;
out vec4 fragColor;
float Edge(float d) {   // d: signed distance, negative inside, in uv units
    float w = max(fwidth(d), 1e-4);
    return 1.0 - smoothstep(-w, w, d);
}
void main() {
    vec2 p = vUv * 2.0 - 1.0;
    float a = 1.0;
    if (uShape == 1) a = Edge(length(p) - 1.0);
    else if (uShape == 2) { float d = clamp(1.0 - length(p), 0.0, 1.0); a = d * d * (3.0 - 2.0 * d); }
    else if (uShape == 3) a = Edge(abs(length(p) - 0.85) - 0.15);
    else if (uShape == 4) {
        // Five-pointed star: fold the plane into one tip's wedge, then distance to its edge.
        const vec2 k1 = vec2(0.809017, -0.587785);
        const vec2 k2 = vec2(-0.809017, -0.587785);
        vec2 q = vec2(abs(p.x), p.y);
        q -= 2.0 * max(dot(k1, q), 0.0) * k1;
        q -= 2.0 * max(dot(k2, q), 0.0) * k2;
        q.x = abs(q.x);
        q.y -= 1.0;
        vec2 ba = 0.45 * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
        float h = clamp(dot(q, ba) / dot(ba, ba), 0.0, 1.0);
        a = Edge(length(q - ba * h) * sign(q.y * ba.x - q.x * ba.y));
    } else if (uShape == 5) {
        vec2 q = abs(p) - vec2(1.0 - 0.35);
        a = Edge(length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - 0.35);
    }
    vec4 c = vColor;
    if (uUseTex != 0) {
        vec4 t = texture(uTex, vec2(vUv.x, 1.0 - vUv.y));
        c *= vec4(pow(t.rgb, vec3(2.2)), t.a);
    }
    c.a *= a;
    if (c.a <= 0.002) discard;
    fragColor = vec4(ToDisplay(ApplyFog(c.rgb, vDist)), c.a);
}
)";

// Lit spheres as ray-traced impostors: one quad per ball, facing the ray to its centre and
// just large enough to cover the silhouette.
const char* kBallVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform vec3 uCamUp;
uniform float uRadius;
out vec3 vWorld;
flat out vec3 vCentre;
flat out float vR;
flat out vec4 vColor;
void main() {
    vec3 c = iM3.xyz;
    float s = max(length(iM0.xyz), max(length(iM1.xyz), length(iM2.xyz)));
    float r = uRadius * s;
    vec3 toCam = uCamPos - c;
    float d = max(length(toCam), 1e-4);
    vec3 f = toCam / d;
    vec3 up0 = abs(dot(f, uCamUp)) > 0.99 ? vec3(1, 0, 0) : uCamUp;
    vec3 right = normalize(cross(up0, f));
    vec3 up = cross(f, right);
    // Half size of the silhouette cone at the centre's plane, plus a margin for the soft edge.
    float h = r * d / sqrt(max(d * d - r * r, 1e-6)) * 1.08;
    vWorld = c + (right * aPos.x + up * aPos.y) * 2.0 * h;
    vCentre = c;
    vR = r;
    vColor = iColor;
    gl_Position = uViewProj * vec4(vWorld, 1.0);
}
)";

const char* kBallFs = R"(
in vec3 vWorld;
flat in vec3 vCentre;
flat in float vR;
flat in vec4 vColor;
uniform mat4 uViewProj;
uniform vec3 uCamPos;
out vec4 fragColor;
void main() {
    vec3 rd = normalize(vWorld - uCamPos);
    vec3 oc = uCamPos - vCentre;
    float b = dot(oc, rd);
    float dist = sqrt(max(dot(oc, oc) - b * b, 0.0));  // ray to centre
    float w = max(fwidth(dist), 1e-5);
    float coverage = clamp((vR - dist) / w + 0.5, 0.0, 1.0);
    if (coverage <= 0.0) discard;
    float t = -b - sqrt(max(vR * vR - dist * dist, 0.0));
    vec3 hit = uCamPos + rd * t;
    vec3 N = normalize(hit - vCentre);
    vec3 c = ShadeLit(vColor.rgb, N, -rd);
    vec4 clip = uViewProj * vec4(hit, 1.0);
    gl_FragDepth = clamp(clip.z / clip.w * 0.5 + 0.5, 0.0, 1.0);
    fragColor = vec4(ToDisplay(ApplyFog(c, t)), coverage);
}
)";

const char* kSkyVs = R"(#version 330 core
out float vT;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vT = p.y * 0.5 + 0.5;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFs = R"(
in float vT;
uniform vec3 uTop;
uniform vec3 uBottom;
out vec4 fragColor;
void main() {
    float t = smoothstep(0.0, 1.0, clamp(vT, 0.0, 1.0));
    fragColor = vec4(ToDisplay(mix(uBottom, uTop, t)), 1.0);
}
)";

GLuint Link(const char* vs, const char* fsBody) {
    return BuildGlProgram(vs, std::string("#version 330 core\n") + kCommonFs + fsBody, "renderer");
}

float ToLinear(float c) { return std::pow(std::max(c, 0.0f), 2.2f); }
Vec3 Linear(const Color& c) { return {ToLinear(c.r), ToLinear(c.g), ToLinear(c.b)}; }

struct Instance {
    float m[16];
    float c[4];
};
static_assert(sizeof(Instance) == 80);

void SetInstance(Instance& in, const Mat4& m, const Color& c) {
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

int ShapeIndex(SpriteShape s) { return static_cast<int>(s); }

} // namespace

struct Renderer::Impl {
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

    Kind KindOf(Component* c) {
        auto key = std::type_index(typeid(*c));
        auto it = kinds.find(key);
        if (it != kinds.end()) return it->second;
        Kind k = Kind::None;
        if (dynamic_cast<Camera*>(c)) k = Kind::Camera;
        else if (dynamic_cast<MeshRenderer*>(c)) k = Kind::MeshRenderer;
        else if (dynamic_cast<Light*>(c)) k = Kind::Light;
        else if (dynamic_cast<SpriteRenderer*>(c)) k = Kind::Sprite;
        else if (dynamic_cast<WorldText*>(c)) k = Kind::Text;
        else if (dynamic_cast<ParticleSystem*>(c)) k = Kind::Particles;
        kinds.emplace(key, k);
        return k;
    }

    void Collect(Node* n) {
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

    bool Init() {
        mesh.id = Link(kMeshVs, kMeshFs);
        sprite.id = Link(kMeshVs, kSpriteFs);
        skyProgram = Link(kSkyVs, kSkyFs);
        ball.id = Link(kBallVs, kBallFs);
        if (!mesh.id || !sprite.id || !skyProgram || !ball.id) return false;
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
        glGenVertexArrays(1, &emptyVao);
        glGenBuffers(1, &instanceVbo);
        return true;
    }

    ~Impl() {
        // With the window already closed there is nothing left to free.
        if (!SDL_GL_GetCurrentContext()) return;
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
        glDeleteBuffers(1, &instanceVbo);
        glDeleteVertexArrays(1, &emptyVao);
        glDeleteProgram(mesh.id);
        glDeleteProgram(sprite.id);
        glDeleteProgram(ball.id);
        glDeleteProgram(skyProgram);
    }

    GpuMesh& Upload(const Mesh& m) {
        GpuMesh& g = meshes[&m];
        g.lastFrame = frame;
        if (g.vao && g.version == m.Version()) return g;
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
        }
        g.version = m.Version();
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
        for (GLuint a = 3; a <= 7; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        return g;
    }

    // Points the instance attributes of the bound VAO at `first` in the instance buffer.
    void BindInstances(size_t first) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        const size_t base = first * sizeof(Instance);
        for (int col = 0; col < 4; ++col)
            glVertexAttribPointer(3 + col, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(base + col * 16));
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(base + offsetof(Instance, c)));
    }

    GpuText& TextTexture(const WorldText& t) {
        GpuText& g = texts[&t];
        g.seen = true;
        if (g.version == t.Version() && g.version != 0) return g;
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
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return g;
    }

    // The multisampled offscreen target of the content size; 0 when it cannot be made.
    GLuint MsTarget(int w, int h) {
        if (msFailed) return 0;
        if (msFbo && msW == w && msH == h) return msFbo;
        if (!msFbo) {
            GLint maxSamples = 0;
            glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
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
        glBindRenderbuffer(GL_RENDERBUFFER, msColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, msSamples, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, msDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, msSamples, GL_DEPTH24_STENCIL8, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, msDepth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::Warning("renderer: no multisampled target; drawing without anti-aliasing");
            msFailed = true;
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return 0;
        }
        Log::Info("renderer: drawing through a ", msSamples, "x multisampled target");
        return msFbo;
    }

    void CopyDepth(const Camera* cam, GLuint from, const PixelRect& r) {
        DepthTarget& d = depthTargets[cam];
        if (!d.fbo || d.w != r.width || d.h != r.height) {
            if (!d.fbo) {
                glGenFramebuffers(1, &d.fbo);
                glGenTextures(1, &d.tex);
            }
            d.w = r.width;
            d.h = r.height;
            glBindTexture(GL_TEXTURE_2D, d.tex);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, d.w, d.h, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
                         nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glBindFramebuffer(GL_FRAMEBUFFER, d.fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, d.tex, 0);
            glDrawBuffer(GL_NONE);
            glReadBuffer(GL_NONE);
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.fbo);
        int sx = from == 0 ? r.x : 0, sy = from == 0 ? r.y : 0;
        glBlitFramebuffer(sx, sy, sx + r.width, sy + r.height, 0, 0, d.w, d.h, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        if (glGetError() != GL_NO_ERROR && !depthBlitWarned) {
            Log::Warning("renderer: copying the depth buffer into a texture failed");
            depthBlitWarned = true;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, from);
    }
};

Renderer::Renderer(Window& window) : window_(window), impl_(std::make_unique<Impl>()) {
    impl_->ok = window.IsOpen() && impl_->Init();
    if (!impl_->ok) Log::Error("renderer: not ready; nothing will be drawn");
}

Renderer::~Renderer() = default;

bool Renderer::Ok() const { return impl_->ok; }

uint32_t Renderer::DepthTexture(const Camera* camera) const {
    auto it = impl_->depthTargets.find(camera);
    return it == impl_->depthTargets.end() ? 0 : it->second.tex;
}

void Renderer::BeginFrame(World& world) {
    PixelRect r = window_.ContentRect();
    Camera::SetScreenSize(world, static_cast<float>(r.width), static_cast<float>(r.height));
}

void Renderer::Render(World& world) { Draw(world); }

void Renderer::Draw(World& world) {
    stats_ = {};
    if (!impl_->ok) return;
    Impl& I = *impl_;
    ++I.frame;
    int dw = 0, dh = 0;
    window_.DrawableSize(dw, dh);
    const PixelRect content = window_.ContentRect();
    if (content.width <= 0 || content.height <= 0) return;
    Camera::SetScreenSize(world, static_cast<float>(content.width), static_cast<float>(content.height));

    using Clock = std::chrono::steady_clock;
    auto since = [](Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); };
    auto prep0 = Clock::now();
    I.cameras.clear();
    I.lights.clear();
    I.meshRenderers.clear();
    I.sprites.clear();
    I.labels.clear();
    I.particles.clear();
    for (Node* root : world.Roots()) I.Collect(root);
    std::stable_sort(I.cameras.begin(), I.cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });

    // Lights: the first scene light and the first ball light; balls fall back to the scene light.
    Vec3 lightDir = glm::normalize(Vec3(0.35f, -0.55f, 0.75f)), ballDir = lightDir;
    Vec3 lightCol(1.0f), ballCol(1.0f);
    bool haveScene = false, haveBall = false;
    for (Light* l : I.lights) {
        Vec3 col = Linear(l->color) * l->intensity;
        if (l->target == Light::Target::Scene && !haveScene) {
            lightDir = l->Direction();
            lightCol = col;
            haveScene = true;
        } else if (l->target == Light::Target::Balls && !haveBall) {
            ballDir = l->Direction();
            ballCol = col;
            haveBall = true;
        }
    }
    if (!haveBall) {
        ballDir = lightDir;
        ballCol = lightCol;
    }

    stats_.prepareMs += since(prep0);

    // Whole drawable black first: bars around a narrower content area.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, dw, dh);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    GLuint target = window_.Samples() > 1 ? 0 : I.MsTarget(content.width, content.height);
    PixelRect vp = target ? PixelRect{0, 0, content.width, content.height} : content;
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(vp.x, vp.y, vp.width, vp.height);
    glEnable(GL_SCISSOR_TEST);
    glScissor(vp.x, vp.y, vp.width, vp.height);
    if (target) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    glEnable(GL_MULTISAMPLE);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Meshes wind counter-clockwise about their outward normals in the left-handed world, which
    // the z flip of the view turns clockwise on screen.
    glFrontFace(GL_CW);

    const RenderSettings& S = settings_;
    const bool ballImpostors = S.sphereImpostors;
    const Vec3 fogCol = Linear(S.fogColor);
    const float fogFar = std::max(S.fogEnd, S.fogStart + 1e-3f);

    for (Camera* cam : I.cameras) {
        ++stats_.cameras;
        CameraView view = cam->View();
        const Mat4 V = view.ViewMatrix(), P = view.ProjectionMatrix(), VP = P * V;
        const Vec3 camPos = view.position;
        const Vec3 camFwd = view.rotation * Vec3(0, 0, 1);
        const Mat4 camRot = glm::mat4_cast(view.rotation);
        const Vec3 camUp = view.rotation * Vec3(0, 1, 0);

        // Clear.
        GLbitfield clearBits = 0;
        if (cam->clear == Camera::Clear::SolidColor || cam->clear == Camera::Clear::Sky) {
            Color cc = cam->clear == Camera::Clear::Sky ? S.skyBottom : cam->clearColor;
            glClearColor(cc.r, cc.g, cc.b, 1.0f);
            clearBits |= GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
        } else if (cam->clear == Camera::Clear::DepthOnly) {
            clearBits |= GL_DEPTH_BUFFER_BIT;
        }
        glDepthMask(GL_TRUE);
        if (clearBits) glClear(clearBits);
        if (cam->clear == Camera::Clear::Sky && S.sky) {
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_BLEND);
            glUseProgram(I.skyProgram);
            Vec3 top = Linear(S.skyTop), bottom = Linear(S.skyBottom);
            glUniform3fv(I.skyTop, 1, &top.x);
            glUniform3fv(I.skyBottom, 1, &bottom.x);
            glBindVertexArray(I.emptyVao);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++stats_.drawCalls;
        }

        // Gather: opaque mesh items sorted into batches; transparent items by distance.
        auto prep1 = Clock::now();
        I.opaque.clear();
        I.transparent.clear();
        I.instances.clear();
        I.batches.clear();
        for (MeshRenderer* mr : I.meshRenderers) {
            const Mesh* m = mr->GetMesh().get();
            if (!m || m->indices.empty()) continue;
            size_t subs = m->SubMeshCount();
            for (size_t s = 0; s < subs; ++s) {
                const Material* mat = mr->SharedMaterial(s).get();
                if (!mat) continue;
                if (mat->Kind() == ShaderKind::Transparent) {
                    Vec3 p = mr->GetNode()->Position();
                    I.transparent.push_back({glm::dot(p - camPos, camFwd), 0, Impl::TType::Mesh, mr,
                                             static_cast<uint32_t>(s), mat, 0, 0});
                } else {
                    I.opaque.push_back({mat, m, static_cast<uint32_t>(s), mr});
                }
            }
        }
        std::sort(I.opaque.begin(), I.opaque.end(), [](const Impl::OpaqueItem& a, const Impl::OpaqueItem& b) {
            if (a.material != b.material) return a.material < b.material;
            if (a.mesh != b.mesh) return a.mesh < b.mesh;
            return a.subMesh < b.subMesh;
        });
        for (size_t i = 0; i < I.opaque.size();) {
            size_t j = i;
            const auto& head = I.opaque[i];
            Color col = head.material->MainColor();
            Impl::Batch b{head.material, head.mesh, head.subMesh, I.instances.size(), 0};
            while (j < I.opaque.size() && I.opaque[j].material == head.material && I.opaque[j].mesh == head.mesh &&
                   I.opaque[j].subMesh == head.subMesh) {
                I.instances.emplace_back();
                SetInstance(I.instances.back(), I.opaque[j].renderer->GetNode()->WorldMatrix(), col);
                ++j;
            }
            b.count = j - i;
            I.batches.push_back(b);
            i = j;
        }
        auto billboard = [&](const Vec3& pos, const Vec2& size) {
            return glm::translate(Mat4(1.0f), pos) * camRot * glm::scale(Mat4(1.0f), Vec3(size, 1.0f));
        };
        for (SpriteRenderer* sp : I.sprites) {
            Node* n = sp->GetNode();
            Vec3 sc = n->LossyScale();
            Mat4 M = sp->faceCamera ? billboard(n->Position(), sp->size * Vec2(sc.x, sc.y))
                                    : n->WorldMatrix() * glm::scale(Mat4(1.0f), Vec3(sp->size, 1.0f));
            Impl::TransparentItem t{glm::dot(n->Position() - camPos, camFwd), sp->sortOrder, Impl::TType::Sprite, sp,
                                    0, nullptr, I.instances.size(), 1};
            I.instances.emplace_back();
            SetInstance(I.instances.back(), M, sp->color);
            I.transparent.push_back(t);
        }
        stats_.prepareMs += since(prep1);
        for (WorldText* wt : I.labels) {
            Impl::GpuText& g = I.TextTexture(*wt);
            if (!g.ok || g.height <= 0) continue;
            Node* n = wt->GetNode();
            // Size() is the font size in world units; the raster may be taller (line gap, outline).
            float h = wt->Size() * static_cast<float>(g.height) / WorldText::kRasterPx;
            float w = h * static_cast<float>(g.width) / g.height;
            float shift = wt->GetAlign() == WorldText::Align::Left ? 0.5f * w
                          : wt->GetAlign() == WorldText::Align::Right ? -0.5f * w : 0.0f;
            Mat4 M;
            if (wt->faceCamera) {
                Vec3 sc = n->LossyScale();
                M = glm::translate(Mat4(1.0f), n->Position()) * camRot *
                    glm::translate(Mat4(1.0f), Vec3(shift * sc.x, 0, 0)) * glm::scale(Mat4(1.0f), Vec3(w * sc.x, h * sc.y, 1));
            } else {
                M = n->WorldMatrix() * glm::translate(Mat4(1.0f), Vec3(shift, 0, 0)) *
                    glm::scale(Mat4(1.0f), Vec3(w, h, 1));
            }
            Impl::TransparentItem t{glm::dot(n->Position() - camPos, camFwd), 0, Impl::TType::Text, wt, 0, nullptr,
                                    I.instances.size(), 1};
            I.instances.emplace_back();
            SetInstance(I.instances.back(), M, Color(1, 1, 1, 1));
            I.transparent.push_back(t);
        }
        auto prep2 = Clock::now();
        for (ParticleSystem* ps : I.particles) {
            if (ps->Particles().empty()) continue;
            Vec3 sum(0);
            Impl::TransparentItem t{0, 0, Impl::TType::Particles, ps, 0, nullptr, I.instances.size(),
                                    ps->Particles().size()};
            for (const auto& p : ps->Particles()) {
                float s = ps->SizeOf(p);
                I.instances.emplace_back();
                SetInstance(I.instances.back(), billboard(p.position, Vec2(s)), ps->ColorOf(p));
                sum += p.position;
            }
            t.dist = glm::dot(sum / static_cast<float>(ps->Particles().size()) - camPos, camFwd);
            I.transparent.push_back(t);
        }
        // Transparent meshes get their instance rows last (their batch is one renderer each).
        for (auto& t : I.transparent)
            if (t.type == Impl::TType::Mesh) {
                auto* mr = static_cast<const MeshRenderer*>(t.ptr);
                t.first = I.instances.size();
                t.count = 1;
                I.instances.emplace_back();
                SetInstance(I.instances.back(), mr->GetNode()->WorldMatrix(), t.material->MainColor());
            }
        std::stable_sort(I.transparent.begin(), I.transparent.end(),
                         [](const Impl::TransparentItem& a, const Impl::TransparentItem& b) {
                             if (a.dist != b.dist) return a.dist > b.dist;
                             return a.order < b.order;
                         });

        stats_.prepareMs += since(prep2);

        // Upload every instance row of this camera at once (orphaning the old store).
        glBindBuffer(GL_ARRAY_BUFFER, I.instanceVbo);
        size_t bytes = I.instances.size() * sizeof(Instance);
        if (bytes > I.instanceCapacity) I.instanceCapacity = std::max(bytes, I.instanceCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(I.instanceCapacity), nullptr, GL_STREAM_DRAW);
        if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), I.instances.data());

        auto setMeshUniforms = [&]() {
            const auto& u = I.mesh;
            glUseProgram(u.id);
            glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, &VP[0][0]);
            glUniformMatrix4fv(u.view, 1, GL_FALSE, &V[0][0]);
            glUniform3fv(u.camPos, 1, &camPos.x);
            glUniform3fv(u.lightDir, 1, &lightDir.x);
            glUniform3fv(u.lightColor, 1, &lightCol.x);
            glUniform3fv(u.ballLightDir, 1, &ballDir.x);
            glUniform3fv(u.ballLightColor, 1, &ballCol.x);
            Vec3 amb = Linear(S.ambient);
            glUniform3fv(u.ambient, 1, &amb.x);
            glUniform1i(u.fog, S.fog ? 1 : 0);
            glUniform3fv(u.fogColor, 1, &fogCol.x);
            glUniform2f(u.fogRange, S.fogStart, fogFar);
        };
        auto setMaterial = [&](const Material& m) {
            const auto& u = I.mesh;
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
        };
        auto drawMesh = [&](const Mesh& m, uint32_t sub, size_t first, size_t count) {
            Impl::GpuMesh& g = I.Upload(m);
            glBindVertexArray(g.vao);
            I.BindInstances(first);
            SubMesh sm = m.GetSubMesh(sub);
            if (sm.indexCount == 0) return;
            glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                                    reinterpret_cast<void*>(static_cast<size_t>(sm.firstIndex) * sizeof(uint32_t)),
                                    static_cast<GLsizei>(count));
            ++stats_.drawCalls;
            stats_.instances += static_cast<int>(count);
        };

        // Opaque pass.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        bool meshUniforms = false;
        for (const auto& b : I.batches) {
            if (b.material->Kind() == ShaderKind::Lit) ++stats_.ballDrawCalls;
            if (b.material->Kind() == ShaderKind::Lit && b.mesh->sphereRadius > 0 && ballImpostors) {
                const auto& u = I.ball;
                glUseProgram(u.id);
                meshUniforms = false;
                glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, &VP[0][0]);
                glUniform3fv(u.camPos, 1, &camPos.x);
                glUniform3fv(u.camUp, 1, &camUp.x);
                glUniform1f(u.radius, b.mesh->sphereRadius);
                glUniform3fv(u.ballLightDir, 1, &ballDir.x);
                glUniform3fv(u.ballLightColor, 1, &ballCol.x);
                Vec3 amb = Linear(S.ambient);
                glUniform3fv(u.ambient, 1, &amb.x);
                glUniform1i(u.fog, S.fog ? 1 : 0);
                glUniform3fv(u.fogColor, 1, &fogCol.x);
                glUniform2f(u.fogRange, S.fogStart, fogFar);
                // Soft round edges through the multisample coverage.
                glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
                glDisable(GL_CULL_FACE);
                drawMesh(*I.quad, 0, b.first, b.count);
                glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
                glEnable(GL_CULL_FACE);
                continue;
            }
            if (!meshUniforms) {
                setMeshUniforms();
                meshUniforms = true;
            }
            setMaterial(*b.material);
            drawMesh(*b.mesh, b.subMesh, b.first, b.count);
        }

        // Transparent pass, back to front.
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        int program = 0;  // 1 mesh, 2 sprite
        auto useSprite = [&]() {
            if (program == 2) return;
            program = 2;
            const auto& u = I.sprite;
            glUseProgram(u.id);
            glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, &VP[0][0]);
            glUniformMatrix4fv(u.view, 1, GL_FALSE, &V[0][0]);
            glUniform1i(u.fog, S.fog ? 1 : 0);
            glUniform3fv(u.fogColor, 1, &fogCol.x);
            glUniform2f(u.fogRange, S.fogStart, fogFar);
            glUniform1i(u.tex, 0);
        };
        for (const auto& t : I.transparent) {
            switch (t.type) {
                case Impl::TType::Mesh: {
                    if (program != 1) {
                        setMeshUniforms();
                        program = 1;
                    }
                    setMaterial(*t.material);
                    drawMesh(*static_cast<const MeshRenderer*>(t.ptr)->GetMesh(), t.subMesh, t.first, t.count);
                    break;
                }
                case Impl::TType::Sprite:
                case Impl::TType::Particles: {
                    useSprite();
                    SpriteShape shape = t.type == Impl::TType::Sprite
                                            ? static_cast<const SpriteRenderer*>(t.ptr)->shape
                                            : static_cast<const ParticleSystem*>(t.ptr)->shape;
                    glUniform1i(I.sprite.shape, ShapeIndex(shape));
                    glUniform1i(I.sprite.useTex, 0);
                    drawMesh(*I.quad, 0, t.first, t.count);
                    break;
                }
                case Impl::TType::Text: {
                    useSprite();
                    glUniform1i(I.sprite.shape, 0);
                    glUniform1i(I.sprite.useTex, 1);
                    glActiveTexture(GL_TEXTURE0);
                    glBindTexture(GL_TEXTURE_2D, I.texts[static_cast<const WorldText*>(t.ptr)].tex);
                    drawMesh(*I.quad, 0, t.first, t.count);
                    break;
                }
            }
        }
        glDepthMask(GL_TRUE);
        if (cam->depthTexture) {
            I.CopyDepth(cam, target, vp);
            glBindFramebuffer(GL_FRAMEBUFFER, target);
            glViewport(vp.x, vp.y, vp.width, vp.height);
        }
    }
    if (I.cameras.empty()) {
        // No camera: show the sky so the window is not garbage.
        Color c = S.skyBottom;
        glClearColor(c.r, c.g, c.b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    if (target) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glBlitFramebuffer(0, 0, content.width, content.height, content.x, content.y, content.x + content.width,
                          content.y + content.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // Leave plain state for whatever draws next (the UI).
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glViewport(content.x, content.y, content.width, content.height);
    glBindVertexArray(0);
    glUseProgram(0);

    // Drop GPU copies nobody drew lately.
    for (auto it = I.texts.begin(); it != I.texts.end();) {
        if (!it->second.seen) {
            glDeleteTextures(1, &it->second.tex);
            it = I.texts.erase(it);
        } else {
            it->second.seen = false;
            ++it;
        }
    }
    if (I.frame % 120 == 0)
        for (auto it = I.meshes.begin(); it != I.meshes.end();) {
            if (I.frame - it->second.lastFrame > 240) {
                glDeleteVertexArrays(1, &it->second.vao);
                glDeleteBuffers(1, &it->second.vbo);
                glDeleteBuffers(1, &it->second.ibo);
                it = I.meshes.erase(it);
            } else {
                ++it;
            }
        }
}

bool RenderFramesToPng(World& world, Window& window, int frames, const std::string& path, float dt) {
    frames = std::max(frames, 1);
    for (int i = 0; i < frames; ++i) {
        for (const WindowEvent& e : window.PollEvents())
            if (e.type == WindowEvent::Type::Quit) world.RequestQuit();
        world.Frame(dt);
        if (i == frames - 1 || world.QuitRequested()) {
            bool ok = window.SavePng(path);
            if (ok) Log::Info("screenshot: wrote ", path);
            window.Swap();
            return ok;
        }
        window.Swap();
    }
    return false;
}

} // namespace engine
