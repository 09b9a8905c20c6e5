// The scene-side render components: camera, mesh renderer, directional light, sprite and
// world-space text label. Plain data that works headless; only the Renderer reads them for GL.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/camera_math.h"
#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {

struct TextBitmap;

class Camera : public Component {
public:
    enum class Clear { Sky, SolidColor, DepthOnly, Nothing };

    float fieldOfView = 60.0f;  // vertical, degrees
    float nearPlane = 0.3f;
    float farPlane = 1000.0f;
    Color clearColor{0.12f, 0.12f, 0.16f};
    Clear clear = Clear::Sky;
    int depth = 0;              // cameras draw in increasing depth
    bool depthTexture = false;  // keep a depth texture of this camera's view

    // The view from the node's pose at the current screen size.
    CameraView View() const;

    // Size in pixels of the area the world's cameras draw to. The renderer keeps it current;
    // headless runs keep the 1080 x 1920 reference unless told otherwise.
    static void SetScreenSize(World& world, float width, float height);
    static Vec2 ScreenSize(const World& world);
    // The strip along the bottom of the screen that the world's pictures keep clear (a banner's)
    // and the band under the top edge that stays in place while the picture shrinks to make room
    // (see CameraView::bottomInset), in units of `reference`, scaled to the screen the way a
    // canvas is: min(width / reference.x, height / reference.y). Kept in units, so the pixels
    // follow every change of the screen's size at once. No inset unless told.
    static void SetBottomInset(World& world, float strip, float keptTopBand, Vec2 reference);
    // At the current screen size: the strip's height and the kept row, in pixels from the bottom.
    static float BottomInset(const World& world);
    static float BottomInsetPivot(const World& world);
    // The active camera with the lowest depth (the game's main camera), or null. Kept in a list
    // of enabled cameras: it is asked several times a frame, and a walk of the tree each time
    // cost an eighth of a headless frame.
    static Camera* Main(World& world);

    void OnEnable() override;
    void OnDisable() override;
};

class MeshRenderer : public Component {
public:
    MeshRenderer() = default;
    MeshRenderer(std::shared_ptr<Mesh> mesh, MaterialPtr material) : mesh_(std::move(mesh)) {
        materials_.push_back({std::move(material), false});
    }

    const std::shared_ptr<Mesh>& GetMesh() const { return mesh_; }
    void SetMesh(std::shared_ptr<Mesh> m) { mesh_ = std::move(m); }

    // Material of submesh 0. Changing a shared material recolours every renderer using it.
    const MaterialPtr& SharedMaterial() const;
    void SetSharedMaterial(MaterialPtr m) { SetSharedMaterial(0, std::move(m)); }
    // This renderer's own copy: made from the shared material on first call, then reused.
    MaterialPtr Material() { return Material(0); }

    // One material per submesh; a mesh with more submeshes than materials reuses the last.
    size_t MaterialCount() const { return materials_.size(); }
    const MaterialPtr& SharedMaterial(size_t i) const;
    void SetSharedMaterial(size_t i, MaterialPtr m);
    MaterialPtr Material(size_t i);

    bool castShadows = false;  // kept for scene data; the renderer has no shadow maps

private:
    struct Slot {
        MaterialPtr material;
        bool instance = false;  // made by Material(): owned by this renderer
    };
    std::shared_ptr<Mesh> mesh_;
    std::vector<Slot> materials_;
};

class Light : public Component {
public:
    // Scene: the main light (maze, everything not lit as a ball). Balls: the balls' own light.
    enum class Target { Scene, Balls };
    Target target = Target::Scene;
    Color color{1, 1, 1};
    float intensity = 1.0f;
    // The direction the light travels: the node's forward (+z) axis.
    Vec3 Direction() const;
};

// Shapes the sprite shader draws procedurally inside the quad.
enum class SpriteShape { Square, Circle, SoftCircle, Ring, Star, RoundedRect };

class SpriteRenderer : public Component {
public:
    Color color{1, 1, 1};
    Vec2 size{1, 1};              // world units, scaled by the node's scale
    SpriteShape shape = SpriteShape::Square;
    bool faceCamera = true;       // billboard; otherwise the node's xy plane
    int sortOrder = 0;            // among transparent items at equal distance
};

class WorldText : public Component {
public:
    enum class Align { Left, Center, Right };

    void SetText(const std::string& utf8);
    const std::string& Text() const { return text_; }
    void SetColor(const Color& c);
    const Color& GetColor() const { return color_; }
    // Font size in world units (a line of text is about this tall).
    void SetSize(float worldUnits) { size_ = worldUnits; }
    float Size() const { return size_; }
    void SetAlign(Align a) { align_ = a; }
    Align GetAlign() const { return align_; }
    // Outline of `widthPx` pixels at the raster size (0: none).
    void SetOutline(const Color& c, int widthPx);
    bool faceCamera = false;

    // Pixel height the label is rasterised at (crisp at phone sizes).
    static constexpr int kRasterPx = 72;
    // Changes whenever the picture of the label changes (text, colour, outline).
    uint64_t Version() const { return version_; }
    // The label as straight-alpha RGBA with colour and outline baked in. False when the font is
    // missing or the text is empty.
    bool Rasterize(TextBitmap& out) const;

private:
    void Touch();
    std::string text_;
    Color color_{1, 1, 1};
    Color outlineColor_{0, 0, 0};
    int outlinePx_ = 0;
    float size_ = 0.5f;
    Align align_ = Align::Center;
    uint64_t version_ = 0;
};

} // namespace engine
