// GLSL of the renderer. Bodies never name a version or precision: those come from Dialect(), the
// one line a GLSL ES 3.00 build changes (to "#version 300 es" plus "precision highp float;").
#include "engine/render/shaders.h"

namespace engine::shaders {

namespace {

// Shared by every vertex shader. Attribute locations are the renderer's: 0-2 the mesh vertex,
// 3-6 the instance's model matrix columns, 7 its linear colour. Unused ones cost nothing.
const char* kVertexCommon = R"(layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
uniform mat4 uViewProj;
uniform mat4 uView;
uniform vec3 uCamPos;
)";

// Shared by every fragment shader: fog by view distance, linear to display, the balls' shading
// (the mesh program shades non-impostor Lit meshes with the same function).
const char* kFragmentCommon = R"(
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

// The normal is divided by each matrix column's squared length and then multiplied by the matrix,
// which leaves one division by the scale. With scale (2, 1, 1) the normal (1, 1, 0) becomes (0.25,
// 1, 0) and then (0.5, 1, 0), perpendicular to the stretched surface. It does not come out at unit
// length, so the fragment stage normalises it.
const char* kMeshVs = R"(out vec3 vNormal;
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

// Cuts the shape out with a distance in p, which runs from -1 to 1 across the quad: the ring's
// abs(length - 0.85) - 0.15 fills radii 0.7 to 1. Edge scales its ramp by fwidth, so the border
// stays a few pixels soft at any size. Texels are raised to 2.2 to make them linear before tinting
// and fog, and v is flipped for pictures stored top row first. Nearly transparent pixels are
// discarded, so they write no depth either.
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

// One quad per ball, facing the ray to its centre and just large enough to cover the silhouette.
const char* kBallVs = R"(uniform vec3 uCamUp;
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

// Intersects the pixel's ray with the sphere: -b is the ray's nearest point to the centre, dist
// the gap there, and the hit lies sqrt(R * R - dist * dist) before it. Coverage is 0.5 where dist
// equals the radius and fades over one pixel; just outside, the clamped root gives the tangent
// point, so the normal stays defined. The hit's own depth replaces the flat quad's, which lets
// balls cut into each other and into meshes. rd has unit length, so t is also the fog distance.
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

// Vertices 0, 1 and 2 land on (-1, -1), (3, -1) and (-1, 3), a triangle that contains the whole
// viewport. vT is 0 at the bottom edge and 1 at the top. With z equal to w the depth is 1.0, the
// far plane, which a strict less-than test against a buffer cleared to 1 would reject.
const char* kSkyVs = R"(out float vT;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vT = p.y * 0.5 + 0.5;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The two colours are mixed in linear space and converted last, as in the other scene programs.
// Fog is not applied.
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

// A scaled-down scene onto the window: one triangle over the viewport, the target's texture
// filtered linearly (software GL samples a texture faster than it blits with filtering).
const char* kStretchVs = R"(out vec2 vUv;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// The scene programs already wrote display values, so the texel is copied unchanged; a second
// ToDisplay would lift 0.5 to about 0.73.
const char* kStretchFs = R"(
in vec2 vUv;
uniform sampler2D uScene;
out vec4 fragColor;
void main() { fragColor = vec4(texture(uScene, vUv).rgb, 1.0); }
)";

// The prelude goes first because it opens with the #version line, and because GLSL needs ApplyFog,
// ToDisplay and ShadeLit defined before a body calls them.
ProgramSource Build(const char* vertexBody, const char* fragmentBody) {
    return {VertexPrelude() + vertexBody, FragmentPrelude() + fragmentBody};
}

} // namespace

// Chosen when compiling the C++ code. Whatever is joined to this text must follow it, since GLSL
// accepts nothing but blanks and comments before #version.
const char* Dialect() {
#ifdef __EMSCRIPTEN__
    // GLSL ES gives fragment shaders no default float precision. Naming highp also matches the
    // vertex stage, as uniforms declared in both stages, such as uCamPos, must agree in precision.
    return "#version 300 es\nprecision highp float;\nprecision highp int;\n";
#else
    return "#version 330 core\n";
#endif
}

// Joined once, on the first call; the reference stays valid until the program exits.
const std::string& VertexPrelude() {
    static const std::string s = std::string(Dialect()) + kVertexCommon;
    return s;
}

// Built the same way as VertexPrelude, with the same dialect line, because both stages of a
// program must use matching GLSL versions.
const std::string& FragmentPrelude() {
    static const std::string s = std::string(Dialect()) + kFragmentCommon;
    return s;
}

// Build calls both preludes while this static is being constructed, so their strings are finished
// before it is.
const ProgramSource& Mesh() {
    static const ProgramSource s = Build(kMeshVs, kMeshFs);
    return s;
}

// Shares kMeshVs with Mesh, so a change to that shader's outputs has to be followed in both
// fragment bodies.
const ProgramSource& Sprite() {
    static const ProgramSource s = Build(kMeshVs, kSpriteFs);
    return s;
}

// Has its own vertex stage: it reads only the centre and the largest scale from the instance
// matrix, so rotation has no effect and uneven scale still gives a sphere.
const ProgramSource& Ball() {
    static const ProgramSource s = Build(kBallVs, kBallFs);
    return s;
}

const ProgramSource& Sky() {
    static const ProgramSource s = Build(kSkyVs, kSkyFs);
    return s;
}

const ProgramSource& Stretch() {
    static const ProgramSource s = Build(kStretchVs, kStretchFs);
    return s;
}

} // namespace engine::shaders
