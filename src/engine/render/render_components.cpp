// Render component logic that needs no GL: camera views, material instancing, text raster.
#include "engine/render/render_components.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/render/text_raster.h"

namespace engine {

namespace {
// A world's screen size and its enabled cameras, in the order they were enabled.
struct CameraState {
    // Doubles as the size reported for a world that has no CameraState yet, through
    // kReferenceScreen.
    Vec2 screen{1080.0f, 1920.0f};
    // Held in units of insetReference, not pixels; the getters multiply by InsetScale() on each
    // read.
    float insetStrip = 0, insetTopBand = 0;
    Vec2 insetReference{1080.0f, 1920.0f};
    // The smaller ratio wins: a 540 x 1200 screen against 1080 x 1920 gives min(0.5, 0.625) = 0.5.
    // The divisors stay positive because SetBottomInset ignores a reference that is not.
    float InsetScale() const { return std::min(screen.x / insetReference.x, screen.y / insetReference.y); }
    std::vector<Camera*> enabled;
};
const Vec2 kReferenceScreen = CameraState{}.screen;
// Starts at 1, so a label's version of 0 can only mean it was never touched. One counter serves
// all labels, so two labels never hold the same non-zero version.
uint64_t NextTextVersion() {
    static std::atomic<uint64_t> counter{1};
    return counter++;
}
// SharedMaterial returns a reference, so the empty case needs an object that outlives the call.
const MaterialPtr kNoMaterial;
} // namespace

CameraView Camera::View() const {
    CameraView v;
    if (Node* n = GetNode()) {
        v.position = n->Position();
        v.rotation = n->Rotation();
    }
    v.fovY = fieldOfView;
    v.nearPlane = nearPlane;
    v.farPlane = farPlane;
    const Vec2 screen = GetNode() ? ScreenSize(GetWorld()) : kReferenceScreen;
    v.width = screen.x;
    v.height = screen.y;
    if (GetNode()) {
        v.bottomInset = BottomInset(GetWorld());
        v.insetPivot = BottomInsetPivot(GetWorld());
    }
    return v;
}

// A zero or negative size is ignored and the last good one stays.
void Camera::SetScreenSize(World& world, float width, float height) {
    if (width > 0 && height > 0) world.Context().Get<CameraState>().screen = {width, height};
}

Vec2 Camera::ScreenSize(const World& world) {
    const auto* s = world.Context().Find<CameraState>();
    return s ? s->screen : kReferenceScreen;
}

// Negative lengths become 0, and an unusable reference leaves the previous one in force.
void Camera::SetBottomInset(World& world, float strip, float keptTopBand, Vec2 reference) {
    auto& s = world.Context().Get<CameraState>();
    s.insetStrip = std::max(0.0f, strip);
    s.insetTopBand = std::max(0.0f, keptTopBand);
    if (reference.x > 0 && reference.y > 0) s.insetReference = reference;
}

// A strip of 150 units at scale 0.5 is 75 pixels.
float Camera::BottomInset(const World& world) {
    const auto* s = world.Context().Find<CameraState>();
    return s ? s->insetStrip * s->InsetScale() : 0.0f;
}

// Measured up from the bottom: on a screen 1200 high, a top band of 200 units at scale 0.5 gives
// 1200 - 100 = 1100.
float Camera::BottomInsetPivot(const World& world) {
    const auto* s = world.Context().Find<CameraState>();
    return s ? s->screen.y - s->insetTopBand * s->InsetScale() : 0.0f;
}

// The list holds plain pointers that Main dereferences, so each entry must be removed by OnDisable
// before its camera dies.
void Camera::OnEnable() { GetWorld().Context().Get<CameraState>().enabled.push_back(this); }

void Camera::OnDisable() {
    if (auto* s = GetWorld().Context().Find<CameraState>())
        s->enabled.erase(std::remove(s->enabled.begin(), s->enabled.end(), this), s->enabled.end());
}

// The strict comparison lets the camera enabled first win when depths are equal.
Camera* Camera::Main(World& world) {
    Camera* best = nullptr;
    if (const auto* s = world.Context().Find<CameraState>())
        for (Camera* c : s->enabled)
            if (c->ActiveAndEnabled() && (!best || c->depth < best->depth)) best = c;
    return best;
}

const MaterialPtr& MeshRenderer::SharedMaterial() const { return SharedMaterial(0); }

// An index past the end is clamped: with 2 materials, submesh 5 gets material 1.
const MaterialPtr& MeshRenderer::SharedMaterial(size_t i) const {
    if (materials_.empty()) return kNoMaterial;
    return materials_[std::min(i, materials_.size() - 1)].material;
}

// Slots added in between stay null. Clearing the instance flag makes a later Material(i) clone the
// new material instead of editing it in place.
void MeshRenderer::SetSharedMaterial(size_t i, MaterialPtr m) {
    if (materials_.size() <= i) materials_.resize(i + 1);
    materials_[i] = {std::move(m), false};
}

MaterialPtr MeshRenderer::Material(size_t i) {
    if (materials_.size() <= i) {
        // New slots take the last material, which is what SharedMaterial(i) already returned for
        // them, so growing the list changes no submesh's look. They are marked shared, so only
        // slot i is cloned below.
        MaterialPtr fill = materials_.empty() ? nullptr : materials_.back().material;
        materials_.resize(i + 1, {fill, false});
    }
    Slot& s = materials_[i];
    if (!s.instance) {
        s.material = s.material ? s.material->Clone() : std::make_shared<engine::Material>();
        s.instance = true;
    }
    return s.material;
}

Vec3 Light::Direction() const {
    Node* n = GetNode();
    return n ? glm::normalize(n->Forward()) : Vec3(0, 0, 1);
}

void WorldText::Touch() { version_ = NextTextVersion(); }

// The version test lets the first call through even when the text equals the default, so the label
// still gets a version.
void WorldText::SetText(const std::string& utf8) {
    if (utf8 == text_ && version_ != 0) return;
    text_ = utf8;
    Touch();
}

void WorldText::SetColor(const Color& c) {
    if (c == color_ && version_ != 0) return;
    color_ = c;
    Touch();
}

// Takes a new version on every call, even with unchanged values, unlike SetText and SetColor.
void WorldText::SetOutline(const Color& c, int widthPx) {
    outlineColor_ = c;
    outlinePx_ = std::max(0, widthPx);
    Touch();
}

bool WorldText::Rasterize(TextBitmap& out) const {
    // Cleared first, so a false return leaves an empty bitmap.
    out = {};
    if (text_.empty()) return false;
    TextBitmap glyphs;
    if (!TextRaster::Render(text_, kRasterPx, glyphs) || glyphs.width <= 0 || glyphs.height <= 0) return false;
    const int pad = outlinePx_;
    // The outline needs room on both sides: glyphs 100 x 40 with a 3 pixel outline make 106 x 46.
    const int w = glyphs.width + 2 * pad, h = glyphs.height + 2 * pad;
    out.width = w;
    out.height = h;
    out.rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    // Takes coordinates of the padded bitmap and reads 0 outside the glyphs, so the dilation below
    // may step past any edge.
    auto alphaAt = [&](int x, int y) -> float {
        x -= pad;
        y -= pad;
        if (x < 0 || y < 0 || x >= glyphs.width || y >= glyphs.height) return 0.0f;
        return glyphs.rgba[(static_cast<size_t>(y) * static_cast<size_t>(glyphs.width) + static_cast<size_t>(x)) * 4 + 3] /
               255.0f;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float fill = alphaAt(x, y);
            float ring = 0;
            if (pad > 0) {
                // Dilate the glyph alpha by a disc of the outline radius.
                for (int dy = -pad; dy <= pad && ring < 1.0f; ++dy)
                    for (int dx = -pad; dx <= pad; ++dx)
                        if (dx * dx + dy * dy <= pad * pad) ring = std::max(ring, alphaAt(x + dx, y + dy));
            }
            // Text over outline ("over" compositing, straight alpha).
            float fa = fill * color_.a, oa = ring * outlineColor_.a;
            // With fa = 0.5 and oa = 1, the outline fills the remaining half and a is 1.
            float a = fa + oa * (1 - fa);
            uint8_t* px = &out.rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
            // Only the colour is written here; alpha keeps the 0 from the assign above.
            if (a <= 0) {
                // Clear texels keep the edge colour so filtering does not darken the rim.
                const Color& edge = pad > 0 ? outlineColor_ : color_;
                px[0] = static_cast<uint8_t>(std::lround(std::clamp(edge.r, 0.f, 1.f) * 255));
                px[1] = static_cast<uint8_t>(std::lround(std::clamp(edge.g, 0.f, 1.f) * 255));
                px[2] = static_cast<uint8_t>(std::lround(std::clamp(edge.b, 0.f, 1.f) * 255));
                continue;
            }
            // Dividing by a turns the weighted sum back into straight alpha; a is above 0 here
            // because clear texels have already been skipped.
            auto mix = [&](float tc, float oc) { return (tc * fa + oc * oa * (1 - fa)) / a; };
            px[0] = static_cast<uint8_t>(std::lround(std::clamp(mix(color_.r, outlineColor_.r), 0.f, 1.f) * 255));
            px[1] = static_cast<uint8_t>(std::lround(std::clamp(mix(color_.g, outlineColor_.g), 0.f, 1.f) * 255));
            px[2] = static_cast<uint8_t>(std::lround(std::clamp(mix(color_.b, outlineColor_.b), 0.f, 1.f) * 255));
            px[3] = static_cast<uint8_t>(std::lround(std::clamp(a, 0.f, 1.f) * 255));
        }
    return true;
}

} // namespace engine
