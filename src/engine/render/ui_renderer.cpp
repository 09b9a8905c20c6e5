// UI drawing: one dynamic vertex buffer per frame, one draw call per run of items sharing a
// texture and a clip rect, shapes evaluated per pixel as signed distances in screen pixels.
#include "engine/render/ui_renderer.h"
#include "engine/render/gl_program.h"
#include "engine/render/shaders.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"

namespace engine {
namespace {

// The sum of the seven attributes, 2 + 2 + 5 * 4. The sizes table in Init, the array filled in
// DrawList and the shader's layout locations must all change together with it.
constexpr int kFloatsPerVertex = 24;

// The GLSL version comes from shaders::Dialect(), as for the scene's programs.
const char* kVertexShader = R"(layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;  // size.x, size.y (px), corner radius (px), shape parameter
layout(location = 4) in vec4 aFill;   // shape id, fill method, fill origin (+4 when clockwise), fill amount
layout(location = 5) in vec4 aOutline;  // a label's outline and shadow colours
layout(location = 6) in vec4 aShadow;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
flat out vec4 vShape;
flat out vec4 vFill;
flat out vec4 vOutline;
flat out vec4 vShadow;
void main() {
    vUv = aUv;
    vColor = aColor;
    vShape = aShape;
    vFill = aFill;
    vOutline = aOutline;
    vShadow = aShadow;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Distances are negative inside. Shapes other than rects and circles keep their aspect and
// sit centred in the rect, measured in a unit space where the shorter half side is 1.
// A program carries only the code its items need (software GL runs every branch of a shader
// for every pixel, so a label paid for the star's outline): UI_SHAPES 0 plain rects, 1 also
// rounded rects, circles, rings and the straight fills, 2..5 those and one outlined shape (star,
// gem, lock, hand); UI_RADIAL adds the radial fill, UI_TEXTURED 1 multiplies a texture in, 2
// draws a label from its glyph, outline and shadow channels.
const char* kFragmentShader = R"(in vec2 vUv;
in vec4 vColor;
flat in vec4 vShape;
flat in vec4 vFill;
flat in vec4 vOutline;
flat in vec4 vShadow;
uniform sampler2D uTex;
out vec4 fragColor;

const float PI = 3.14159265;

#if UI_SHAPES >= 1
float boxDist(vec2 p, vec2 halfSize, float r) {
    vec2 q = abs(p) - halfSize + vec2(r);
    return length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
}
#endif

#if UI_SHAPES >= 4
float capsuleDist(vec2 p, vec2 a, vec2 b, float r) {
    vec2 e = b - a, w = p - a;
    float t = clamp(dot(w, e) / dot(e, e), 0.0, 1.0);
    return length(w - e * t) - r;
}
#endif

#if UI_SHAPES == 2 || UI_SHAPES == 3
// Even-odd inside test and nearest edge over a closed outline.
float polyDist(vec2 p, vec2 v[10], int n) {
    float d = 1e9;
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        vec2 a = v[j], b = v[i];
        vec2 e = b - a, w = p - a;
        float t = clamp(dot(w, e) / dot(e, e), 0.0, 1.0);
        d = min(d, length(w - e * t));
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y)) inside = !inside;
    }
    return inside ? -d : d;
}
#endif

#if UI_SHAPES == 2
float starDist(vec2 q, float inner) {
    vec2 v[10];
    float rounding = 0.06;
    for (int i = 0; i < 10; ++i) {
        float a = PI * 0.5 + float(i) * PI / 5.0;
        float r = (i % 2 == 0 ? 1.0 : inner) - rounding;
        v[i] = vec2(cos(a), sin(a)) * r;
    }
    // Lower the star a little so it looks centred (its points reach the top, not the bottom).
    return polyDist(q - vec2(0.0, -0.05), v, 10) - rounding;
}
#endif

#if UI_SHAPES == 3
float gemDist(vec2 q, out float shade) {
    vec2 v[10];
    v[0] = vec2(0.0, -0.95); v[1] = vec2(0.98, 0.22); v[2] = vec2(0.56, 0.78);
    v[3] = vec2(-0.56, 0.78); v[4] = vec2(-0.98, 0.22);
    float d = polyDist(q, v, 5);
    // Facets: a bright table on top, the pavilion split into a lit and a shaded half.
    if (q.y > 0.22) shade = abs(q.x) < 0.3 + (q.y - 0.22) * 0.46 ? 1.25 : 1.1;
    else shade = q.x < q.y * 0.35 ? 0.95 : 0.78;
    return d;
}
#endif

#if UI_SHAPES == 4
float lockDist(vec2 q) {
    float body = boxDist(q - vec2(0.0, -0.32), vec2(0.72, 0.56), 0.16);
    vec2 c = vec2(0.0, 0.3);
    float radius = 0.42, bar = 0.1;
    float shackle = q.y > c.y ? abs(length(q - c) - radius) - bar
                              : min(capsuleDist(q, vec2(-radius, c.y), vec2(-radius, -0.1), bar),
                                    capsuleDist(q, vec2(radius, c.y), vec2(radius, -0.1), bar));
    float d = min(body, shackle);
    float hole = min(length(q - vec2(0.0, -0.22)) - 0.13, boxDist(q - vec2(0.0, -0.42), vec2(0.05, 0.16), 0.03));
    return max(d, -hole);
}
#endif

#if UI_SHAPES == 5
float handDist(vec2 q) {
    float palm = boxDist(q - vec2(0.08, -0.42), vec2(0.44, 0.42), 0.22);
    float index = capsuleDist(q, vec2(-0.2, -0.2), vec2(-0.2, 0.78), 0.14);
    float f2 = capsuleDist(q, vec2(0.06, -0.2), vec2(0.06, 0.12), 0.13);
    float f3 = capsuleDist(q, vec2(0.3, -0.22), vec2(0.3, 0.06), 0.13);
    float f4 = capsuleDist(q, vec2(0.5, -0.26), vec2(0.5, -0.04), 0.12);
    float thumb = capsuleDist(q, vec2(-0.3, -0.55), vec2(-0.62, -0.2), 0.13);
    return min(min(min(palm, index), min(f2, f3)), min(f4, thumb));
}
#endif

void main() {
    float shade = 1.0;
    float coverage = 1.0;
#if UI_SHAPES >= 1
    vec2 size = vShape.xy;
    vec2 p = (vUv - 0.5) * size;  // pixels from the centre
    int shape = int(vFill.x + 0.5);
    float param = vShape.w;
    float d = -1e9;  // pixels
    if (shape == 1) {
        float r = min(vShape.z, 0.5 * min(size.x, size.y));
        d = boxDist(p, 0.5 * size, r);
    } else if (shape == 2 || shape == 3) {
        vec2 h = max(0.5 * size, vec2(1e-3));
        float e = length(p / h);
        float m = min(h.x, h.y);
        if (shape == 2) d = (e - 1.0) * m;
        else {
            float t = param < 0.0 ? 0.25 : param;
            d = (abs(e - (1.0 - 0.5 * t)) - 0.5 * t) * m;
        }
    }
#if UI_SHAPES >= 2
    else {
        float s = max(0.5 * min(size.x, size.y), 1e-3);
        vec2 q = p / s;
#if UI_SHAPES == 2
        d = starDist(q, param < 0.0 ? 0.45 : param) * s;
#elif UI_SHAPES == 3
        d = gemDist(q, shade) * s;
#elif UI_SHAPES == 4
        d = lockDist(q) * s;
#else
        d = handDist(q) * s;
#endif
    }
#endif
    coverage = shape == 0 ? 1.0 : clamp(0.5 - d, 0.0, 1.0);

    int method = int(vFill.y + 0.5);
    float amount = vFill.w;
    int origin = int(vFill.z + 0.5);
    bool clockwise = origin >= 4;
    origin = origin % 4;  // 0 left, 1 right, 2 bottom, 3 top
    if (method == 1 || method == 2) {
        float t = method == 1 ? (origin == 1 ? 1.0 - vUv.x : vUv.x) : (origin == 3 ? 1.0 - vUv.y : vUv.y);
        float extent = method == 1 ? size.x : size.y;
        coverage *= clamp((amount - t) * extent + 0.5, 0.0, 1.0);
    }
#if UI_RADIAL
    else if (method == 3 && amount < 1.0) {
        vec2 start = origin == 0 ? vec2(-1, 0) : origin == 1 ? vec2(1, 0) : origin == 2 ? vec2(0, -1) : vec2(0, 1);
        float a = atan(start.x * p.y - start.y * p.x, dot(start, p));  // counter-clockwise from start
        if (clockwise) a = -a;
        if (a < 0.0) a += 2.0 * PI;
        coverage *= clamp((amount * 2.0 * PI - a) * length(p) + 0.5, 0.0, 1.0);
    }
#endif
#endif

    vec4 c = vColor;
    c.rgb *= shade;
#if UI_TEXTURED == 2
    // The shadow, the outline and the glyphs blended over each other, as one colour and alpha.
    vec3 k = texture(uTex, vec2(vUv.x, 1.0 - vUv.y)).rgb;
    float glyph = c.a * k.r, outline = vOutline.a * k.g, shadow = vShadow.a * k.b;
    float a = 1.0 - (1.0 - shadow) * (1.0 - outline) * (1.0 - glyph);
    vec3 sum = (vShadow.rgb * shadow * (1.0 - outline) + vOutline.rgb * outline) * (1.0 - glyph) + c.rgb * glyph;
    c = vec4(a > 0.0 ? sum / a : c.rgb, a);
#elif UI_TEXTURED
    c *= texture(uTex, vec2(vUv.x, 1.0 - vUv.y));
#endif
    fragColor = vec4(c.rgb, c.a * coverage);
}
)";

// The rectangles count only when both items clip, so leftover values in unclipped items do not
// split a run.
bool SameClip(const UiDrawItem& a, const UiDrawItem& b) {
    return a.clip == b.clip && (!a.clip || a.clipRect == b.clipRect);
}

// An item whose picture is still empty counts as untextured and is drawn in its flat colour.
bool Textured(const UiDrawItem& it) { return it.pixels && it.pixels->width > 0; }

// The fragment shader's variant that draws the item: UI_SHAPES, UI_RADIAL and UI_TEXTURED as
// one index into the renderer's programs.
int VariantOf(const UiDrawItem& it) {
    // A full radial fill hides nothing, so it takes the cheaper program without the angle test.
    const bool radial = it.fill == FillMethod::Radial360 && it.fillAmount < 1;
    int shapes = 0;
    // Relies on the order of UiShape: Star, Gem, Lock and Hand map to 2, 3, 4 and 5, the values
    // the shader's #if lines test. A shape inserted among them shifts the mapping.
    if (it.shape > UiShape::Ring) shapes = 2 + static_cast<int>(it.shape) - static_cast<int>(UiShape::Star);
    else if (radial || it.shape != UiShape::Rect || it.fill == FillMethod::Horizontal ||
             it.fill == FillMethod::Vertical)
        shapes = 1;
    // Packs the three choices as shapes * 6 + radial * 3 + textured, which ProgramFor takes apart
    // again. A partly swept star with a picture gives (2 * 2 + 1) * 3 + 1 = 16. The largest value
    // is 35, so programs_ needs 36 entries. The label flag matters only when there are pixels to
    // sample.
    return (shapes * 2 + (radial ? 1 : 0)) * 3 + (Textured(it) ? (it.label ? 2 : 1) : 0);
}

} // namespace

// Deletes GL objects, so the context must still be current when a renderer that was initialised is
// destroyed.
UiRenderer::~UiRenderer() {
    if (ready_) Shutdown();
}

// Called by DrawList each time there is something to draw; it does its work once and afterwards
// only reports the outcome.
bool UiRenderer::Init() {
    if (ready_) return true;
    if (failed_) return false;
    // Set in advance and cleared at the end, so leaving early makes the failure stick and later
    // frames do not compile the shader again.
    failed_ = true;
    // The plain program now, to know the context runs the shader; the others on first use.
    if (!ProgramFor(0)) return false;
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The stride is 96 bytes, and the attributes start at floats 0, 2, 4, 8, 12, 16 and 20.
    const GLsizei stride = kFloatsPerVertex * sizeof(float);
    const int sizes[7] = {2, 2, 4, 4, 4, 4, 4};
    size_t offset = 0;
    for (GLuint i = 0; i < 7; ++i) {
        glEnableVertexAttribArray(i);
        // Records the buffer bound at this moment in the vertex array, which is why the buffer is
        // bound before the loop. The last argument is a byte offset passed as a pointer.
        glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset * sizeof(float)));
        offset += static_cast<size_t>(sizes[i]);
    }
    glBindVertexArray(0);
    failed_ = false;
    ready_ = true;
    return true;
}

// Needs the GL context current. Because ready_ is cleared and the programs are reset, a later Init
// can build everything again.
void UiRenderer::Shutdown() {
    if (!ready_) return;
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t.name);
    textures_.clear();
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
    DeletePrograms();
    vao_ = vbo_ = 0;
    ready_ = false;
}

// Returns the program for one index of VariantOf, compiling it on first use. Null means the build
// failed, now or earlier; the failed flag keeps it from being tried again for every run.
UiRenderer::Program* UiRenderer::ProgramFor(int variant) {
    Program& p = programs_[static_cast<size_t>(variant)];
    if (p.name) return &p;
    if (p.failed) return nullptr;
    // Undoes the packing of VariantOf: 16 gives textured 1, radial 1 and shapes 2.
    const int textured = variant % 3, radial = (variant / 3) % 2, shapes = variant / 6;
    const std::string defines = "#define UI_SHAPES " + std::to_string(shapes) + "\n#define UI_RADIAL " +
                                std::to_string(radial) + "\n#define UI_TEXTURED " + std::to_string(textured) + "\n";
    // The defines sit between the dialect line, which must come first, and the body, whose #if
    // lines read them.
    p.name = BuildGlProgram(std::string(shaders::Dialect()) + kVertexShader,
                            std::string(shaders::Dialect()) + defines + kFragmentShader, "ui");
    if (!p.name) {
        p.failed = true;  // logged once by BuildGlProgram; its items are not drawn
        return nullptr;
    }
    // A variant that never samples uTex may report location -1 for it. GL ignores uniform calls on
    // -1, so DrawList sets the sampler without checking.
    p.locScreen = glGetUniformLocation(p.name, "uScreen");
    p.locTex = glGetUniformLocation(p.name, "uTex");
    return &p;
}

// Resetting the whole entry also forgets the remembered screen size. A rebuilt program starts with
// its uniforms at zero, so it has to be sent the size again.
void UiRenderer::DeletePrograms() {
    for (Program& p : programs_) {
        if (p.name) glDeleteProgram(p.name);
        p = Program{};
    }
}

// Returns the GL texture for a picture, uploading only when it is new or its version differs. Code
// that changes pixels must therefore change the version too, or the old image stays on screen. The
// texture is bound here only on upload, so the caller binds the result itself.
unsigned int UiRenderer::TextureFor(const UiPixels& px) {
    // Creates an empty entry for an id not seen before; the zero name then leads to glGenTextures
    // below.
    Texture& t = textures_[px.id];
    // Stamped even when nothing is uploaded, since this is what keeps EvictUnused from deleting a
    // texture still in use.
    t.lastFrame = frame_;
    if (t.name && t.version == px.version) return t.name;
    if (!t.name) glGenTextures(1, &t.name);
    ++uploads_;
    // Widened before multiplying, so large pictures cannot overflow an int.
    uploadedPixels_ += static_cast<int64_t>(px.width) * px.height;
    glBindTexture(GL_TEXTURE_2D, t.name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Reads width * height * 4 bytes, so the vector must hold at least that many.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, px.width, px.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.rgba.data());
    // GL's default minifying filter expects mipmaps. None are made here, and without this setting
    // the texture would be incomplete and not sample properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    t.version = px.version;
    return t.name;
}

void UiRenderer::EvictUnused() {
    // Labels that stop being drawn (screens switched off, texts gone) give their textures back
    // after a couple of seconds; pixels can also be freed, so ids are never looked up again.
    for (auto it = textures_.begin(); it != textures_.end();) {
        // Frames are DrawList calls, not time: a texture last used in frame 10 goes in frame 131,
        // the first where the difference exceeds 120.
        if (frame_ - it->second.lastFrame > 120) {
            glDeleteTextures(1, &it->second.name);
            // Erasing invalidates the iterator, so the loop continues from the one returned.
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

// Works in two passes: all items become vertices in one buffer, then the list is walked again and
// drawn in runs. Every pixels pointer in the list must stay valid until this returns.
void UiRenderer::DrawList(const UiDrawList& list) {
    // The frame and the counters are updated before the early returns, so an empty list still ages
    // the textures and reports zeros.
    ++frame_;
    drawCalls_ = quads_ = uploads_ = 0;
    uploadedPixels_ = 0;
    quadPixels_ = 0;
    if (list.items.empty() || list.screenWidth <= 0 || list.screenHeight <= 0) return;
    if (!Init()) return;

    vertices_.clear();
    vertices_.reserve(list.items.size() * 6 * kFloatsPerVertex);
    for (const UiDrawItem& it : list.items) {
        // Axis lengths rather than the difference of corners, so a rotated quad keeps its true
        // pixel size in the shader: an axis of (30, 40) is 50 pixels long.
        Vec2 size(glm::length(it.axisX), glm::length(it.axisY));
        // The cross product of the axes is the quad's area even when it is rotated or slanted:
        // (100, 0) and (0, 20) give 2000. Clipping and overlap are not taken off.
        quadPixels_ +=
            std::abs(static_cast<double>(it.axisX.x) * it.axisY.y - static_cast<double>(it.axisX.y) * it.axisY.x);
        // The direction travels inside the origin value: Bottom turning clockwise is 2 + 4 = 6,
        // which the shader reads back as 6 >= 4 and 6 % 4 = 2.
        float fill[4] = {static_cast<float>(it.shape), static_cast<float>(it.fill),
                         static_cast<float>(static_cast<int>(it.fillOrigin) + (it.fillClockwise ? 4 : 0)), it.fillAmount};
        // Two triangles without an index buffer, hence the factor 6 wherever items are turned into
        // vertices.
        const Vec2 uvs[6] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
        for (const Vec2& uv : uvs) {
            Vec2 pos = it.origin + it.axisX * uv.x + it.axisY * uv.y;
            const Color& o = it.outlineColor;
            const Color& sh = it.shadowColor;
            // The order is that of the attribute locations: position, uv, colour, shape, fill,
            // outline, shadow.
            float v[kFloatsPerVertex] = {pos.x,      pos.y,      uv.x,    uv.y,    it.color.r, it.color.g,
                                         it.color.b, it.color.a, size.x,  size.y,  it.radius,  it.param,
                                         fill[0],    fill[1],    fill[2], fill[3], o.r,        o.g,
                                         o.b,        o.a,        sh.r,    sh.g,    sh.b,       sh.a};
            vertices_.insert(vertices_.end(), v, v + kFloatsPerVertex);
        }
    }

    // The vertex shader maps 0 to screenWidth and screenHeight onto this viewport, so the origin
    // shifts the whole UI within the framebuffer.
    glViewport(originX_, originY_, list.screenWidth, list.screenHeight);
    // Later items must cover earlier ones by list order alone, and a mirrored quad must not be
    // culled.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha accumulates the way a window shows it, so read-back framebuffers stay opaque.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Uploads the whole list once, before the first draw. Respecifying the storage lets the driver
    // hand out fresh memory while the previous frame's data is still being read.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(float)), vertices_.data(),
                 GL_STREAM_DRAW);

    size_t n = list.items.size();
    for (size_t start = 0; start < n;) {
        const UiDrawItem& first = list.items[start];
        const int variant = VariantOf(first);
        size_t end = start + 1;
        // Only neighbouring items are joined; gathering equal items from further on would change
        // what covers what. Pictures are compared by pointer, so untextured neighbours, both null,
        // match as well.
        while (end < n && list.items[end].pixels == first.pixels && SameClip(list.items[end], first) &&
               VariantOf(list.items[end]) == variant)
            ++end;
        // Without a program this run is skipped and the rest of the list is still drawn.
        Program* program = ProgramFor(variant);
        if (!program) {
            start = end;
            continue;
        }
        if (first.clip) {
            glEnable(GL_SCISSOR_TEST);
            // Rounded outwards to whole pixels so a partly covered edge pixel is kept: 10.2 to
            // 20.5 becomes 10 to 21, a width of 11.
            int x0 = static_cast<int>(std::floor(first.clipRect.x)), y0 = static_cast<int>(std::floor(first.clipRect.y));
            int x1 = static_cast<int>(std::ceil(first.clipRect.z)), y1 = static_cast<int>(std::ceil(first.clipRect.w));
            // Scissor boxes are in framebuffer pixels and ignore the viewport, so the origin is
            // added again. An inverted rectangle is held at zero size, because GL rejects negative
            // ones and would keep the previous box.
            glScissor(originX_ + x0, originY_ + y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        const bool textured = Textured(first);
        // The lookup may upload first, which also happens on texture unit 0, made active above.
        if (textured) glBindTexture(GL_TEXTURE_2D, TextureFor(*first.pixels));
        glUseProgram(program->name);
        // Uniform values stay with their program, so they are sent only on its first use and after
        // a resize. The sampler never changes and simply goes along.
        if (program->screenW != list.screenWidth || program->screenH != list.screenHeight) {
            glUniform2f(program->locScreen, static_cast<float>(list.screenWidth),
                        static_cast<float>(list.screenHeight));
            glUniform1i(program->locTex, 0);
            program->screenW = list.screenWidth;
            program->screenH = list.screenHeight;
        }
        // A run of items 3 and 4 starts at vertex 18 and draws 12.
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(start * 6), static_cast<GLsizei>((end - start) * 6));
        ++drawCalls_;
        start = end;
    }
    // Counts every item in the list, including those of runs skipped for lack of a program.
    quads_ = static_cast<int>(n);
    // A scissor left on would also cut later clears and draws. Blending stays enabled, and depth
    // test and culling stay off, so whoever draws next must set them.
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    glUseProgram(0);
    // Runs last, when every texture drawn in this frame has already been stamped.
    EvictUnused();
}

} // namespace engine
