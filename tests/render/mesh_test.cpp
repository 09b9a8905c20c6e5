// Procedural meshes: triangulation of concave polygons, extrusion, winding and normals.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/render/mesh.h"

using namespace engine;

namespace {

// Sums signed areas, so a counter-clockwise triangle adds and a clockwise one subtracts: (0,0),
// (1,0), (0,1) gives 0.5 * (1 * 1 - 0 * 0) = 0.5, and the reverse order gives -0.5.
float TriangulatedArea(const std::vector<Vec2>& poly, const std::vector<uint32_t>& tris) {
    float a = 0;
    // Comparing i + 2 with the size skips an incomplete last triple and also holds for an empty
    // list, where size() - 2 would wrap around.
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        Vec2 p = poly[tris[i]], q = poly[tris[i + 1]], r = poly[tris[i + 2]];
        a += 0.5f * ((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x));
    }
    return a;
}

// Counter-clockwise, with reflex corners at (1, 0) and (-1, 0). Its area is the 4 x 2 rectangle
// less the 2 x 1 notch, 8 - 2 = 6.
const std::vector<Vec2> kUShape = {{-2, -1}, {2, -1}, {2, 1}, {1, 1}, {1, 0}, {-1, 0}, {-1, 1}, {-2, 1}};

} // namespace

TEST(Triangulate, CoversThePolygonWithCounterClockwiseTriangles) {
    struct Case {
        std::string name;
        std::vector<Vec2> poly;
        size_t triangles;
    };
    std::vector<Vec2> cwL = {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}};  // clockwise L
    std::vector<Vec2> star;
    for (int i = 0; i < 10; ++i) {
        // Odd points sit on the inner radius, so every second corner is reflex: ten corners, five
        // of them tips.
        float a = 6.2831853f * static_cast<float>(i) / 10, r = i % 2 ? 0.4f : 1.0f;
        star.push_back({r * std::cos(a), r * std::sin(a)});
    }
    // A simple polygon of n corners splits into n - 2 triangles, and the collinear point still
    // counts as a corner: 5 points, 3 triangles.
    const Case cases[] = {
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, 1},
        {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 2},
        {"u shape", kUShape, 6},
        {"clockwise L", cwL, 4},
        {"star", star, 8},
        // A point in the middle of an edge adds a zero-area corner that must not break clipping.
        {"collinear point", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto tris = Triangulate(c.poly);
        // Fatal on purpose: the loop below reads tris[i + 2] without a bound check of its own.
        ASSERT_EQ(tris.size() % 3, 0u);
        EXPECT_EQ(tris.size() / 3, c.triangles);
        // The absolute value lets clockwise input be compared with a sum that must come out
        // positive.
        EXPECT_NEAR(TriangulatedArea(c.poly, tris), std::fabs(SignedArea(c.poly)), 1e-4f);
        for (size_t i = 0; i < tris.size(); i += 3) {
            Vec2 p = c.poly[tris[i]], q = c.poly[tris[i + 1]], r = c.poly[tris[i + 2]];
            // Zero is allowed for flat triangles at a collinear point. Ruling out negative ones
            // also keeps a flipped triangle from cancelling an overlap in the area sum above.
            EXPECT_GE((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x), 0.0f) << "triangle " << i / 3;
        }
    }
}

TEST(Triangulate, RejectsTooFewPoints) {
    EXPECT_TRUE(Triangulate({{0, 0}, {1, 0}}).empty());
    EXPECT_EQ(Mesh::Extrude({{0, 0}, {1, 1}}, 1.0f), nullptr);
}

TEST(Extrude, ConcavePolygonHasCapsSidesAndBounds) {
    auto m = Mesh::Extrude(kUShape, 0.5f);
    ASSERT_NE(m, nullptr);
    // For the 8 corners here: two caps of 6 triangles and 16 on the sides, 28 in all. The index
    // counts are then 18, 48 and 18.
    const size_t n = kUShape.size();
    // Front and back caps n - 2 each, two per side edge.
    EXPECT_EQ(m->TriangleCount(), 2 * (n - 2) + 2 * n);
    ASSERT_EQ(m->SubMeshCount(), 3u);
    EXPECT_EQ(m->GetSubMesh(0).indexCount, 3 * (n - 2));
    EXPECT_EQ(m->GetSubMesh(1).indexCount, 6 * n);
    EXPECT_EQ(m->GetSubMesh(2).indexCount, 3 * (n - 2));
    Vec3 mn, mx;
    m->BoundsOf(mn, mx);
    // The depth of 0.5 is centred on z = 0, hence a quarter on either side.
    EXPECT_EQ(mn, Vec3(-2, -1, -0.25f));
    EXPECT_EQ(mx, Vec3(2, 1, 0.25f));
    // The front cap faces the camera (-z) and its triangles cover exactly the polygon.
    SubMesh front = m->GetSubMesh(0);
    float area = 0;
    for (uint32_t i = front.firstIndex; i < front.firstIndex + front.indexCount; i += 3) {
        const auto& a = m->vertices[m->indices[i]];
        EXPECT_EQ(a.normal, Vec3(0, 0, -1));
        EXPECT_FLOAT_EQ(a.position.z, -0.25f);
        // The length of the cross product is twice the triangle's area and drops its direction, so
        // this loop measures coverage only; winding is tested separately below.
        Vec3 c = glm::cross(m->vertices[m->indices[i + 1]].position - a.position,
                            m->vertices[m->indices[i + 2]].position - a.position);
        area += 0.5f * glm::length(c);
    }
    EXPECT_NEAR(area, std::fabs(SignedArea(kUShape)), 1e-4f);
}

TEST(Meshes, TrianglesWindAboutTheirOutwardNormals) {
    // The renderer culls by winding: a triangle whose cross product disagrees with its
    // normals vanishes on screen.
    struct Case {
        std::string name;
        // A factory rather than a finished mesh, so that each one is built inside the loop, under
        // its own trace name.
        std::function<std::shared_ptr<Mesh>()> make;
    };
    const Case cases[] = {
        {"box", [] { return Mesh::Box({1, 2, 3}); }},
        {"sphere", [] { return Mesh::Sphere(0.5f, 12, 8); }},
        {"cylinder", [] { return Mesh::Cylinder(0.5f, 2.0f, 10); }},
        {"quad", [] { return Mesh::Quad({2, 1}); }},
        {"extruded u", [] { return Mesh::Extrude(kUShape, 1.0f); }},
        {"extruded clockwise", [] { return Mesh::Extrude({{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}}, 1.0f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = c.make();
        ASSERT_NE(m, nullptr);
        ASSERT_GT(m->TriangleCount(), 0u);
        for (size_t i = 0; i + 2 < m->indices.size(); i += 3) {
            const auto& a = m->vertices[m->indices[i]];
            const auto& b = m->vertices[m->indices[i + 1]];
            const auto& d = m->vertices[m->indices[i + 2]];
            Vec3 cr = glm::cross(b.position - a.position, d.position - a.position);
            // A collapsed triangle has no direction to compare, and its dot product of about zero
            // would fail the strict check below.
            if (glm::length(cr) < 1e-7f) continue;  // sphere poles
            // The three normals are added because on curved surfaces they differ from corner to
            // corner; their sum stands for the facet as a whole.
            EXPECT_GT(glm::dot(cr, a.normal + b.normal + d.normal), 0.0f) << "triangle " << i / 3;
        }
        for (const auto& v : m->vertices) EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-5f);
    }
}

TEST(Meshes, SphereNormalsPointAwayFromTheCentre) {
    auto m = Mesh::Sphere(0.75f, 20, 12);
    Vec3 mn, mx;
    m->BoundsOf(mn, mx);
    EXPECT_NEAR(mx.y, 0.75f, 1e-5f);
    EXPECT_NEAR(mn.y, -0.75f, 1e-5f);
    for (const auto& v : m->vertices) {
        EXPECT_NEAR(glm::length(v.position), 0.75f, 1e-5f);
        // The dot product of two unit vectors reaches 1 only when they point the same way, so an
        // inward normal would give -1 here.
        EXPECT_NEAR(glm::dot(v.normal, glm::normalize(v.position)), 1.0f, 1e-5f);
    }
}

TEST(Meshes, VersionChangesWhenMarked) {
    auto a = Mesh::Quad(), b = Mesh::Quad();
    // Two untouched meshes must already differ, so a counter starting at the same value in each
    // mesh would not pass.
    EXPECT_NE(a->Version(), b->Version());
    uint64_t before = a->Version();
    // A plain write to a vertex goes through no setter, so MarkChanged has to follow it to
    // announce the edit.
    a->vertices[0].position.x = -3;
    a->MarkChanged();
    EXPECT_NE(a->Version(), before);
}
