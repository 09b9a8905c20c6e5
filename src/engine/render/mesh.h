// CPU mesh data and the procedural shapes of the game (box, sphere, cylinder, quad,
// extruded polygons). No GL here: the renderer uploads meshes on first use.
//
// Winding: for every triangle (a, b, c), cross(b - a, c - a) points along the outward normal.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

// A run of indices drawn with one material (material i of a MeshRenderer).
struct SubMesh {
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

class Mesh {
public:
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<SubMesh> subMeshes;  // empty: one submesh covering every index
    // > 0: the mesh is a sphere of this radius about the origin. The renderer may then draw
    // Lit instances as exact ray-traced spheres on camera-facing quads (far fewer vertices).
    float sphereRadius = 0;

    size_t TriangleCount() const { return indices.size() / 3; }
    size_t SubMeshCount() const { return subMeshes.empty() ? 1 : subMeshes.size(); }
    SubMesh GetSubMesh(size_t i) const;
    void BoundsOf(Vec3& min, Vec3& max) const;
    // Bumped on every change that the GPU copy must follow; call after editing the arrays.
    void MarkChanged() { version_ = NextVersion(); }
    uint64_t Version() const { return version_; }

    // Unit-sized shapes centred on the origin.
    static std::shared_ptr<Mesh> Box(const Vec3& size = {1, 1, 1});
    static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 24, int rings = 16);
    // Axis along y.
    static std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 1.0f, int segments = 24);
    // In the xy plane, facing the camera (normal -z), uv (0,0) bottom-left.
    static std::shared_ptr<Mesh> Quad(const Vec2& size = {1, 1});
    // A simple polygon in the xy plane (either winding, concave allowed), extruded along z from
    // -depth/2 (front, facing the camera) to +depth/2. Submeshes: 0 front, 1 sides, 2 back.
    // Returns null when the polygon has fewer than 3 points or cannot be triangulated.
    static std::shared_ptr<Mesh> Extrude(const std::vector<Vec2>& polygon, float depth);

private:
    static uint64_t NextVersion();
    uint64_t version_ = NextVersion();
};

// Ear-clipping triangulation of a simple polygon: index triples into `polygon`, each triangle
// counter-clockwise (x right, y up). Empty when it fails.
std::vector<uint32_t> Triangulate(const std::vector<Vec2>& polygon);
// Signed area: positive for counter-clockwise.
float SignedArea(const std::vector<Vec2>& polygon);

} // namespace engine
