// Procedural meshes and polygon triangulation.
#include "engine/render/mesh.h"

#include <atomic>
#include <cmath>

namespace engine {

uint64_t Mesh::NextVersion() {
    // Shared by all meshes and atomic, so calls from several threads get different numbers. The
    // first is 1.
    static std::atomic<uint64_t> counter{1};
    return counter++;
}

SubMesh Mesh::GetSubMesh(size_t i) const {
    // Without submeshes the whole index list is one range. Otherwise an index past the end gives
    // the last submesh: with three, 7 gives number 2.
    if (subMeshes.empty()) return {0, static_cast<uint32_t>(indices.size())};
    return subMeshes[i < subMeshes.size() ? i : subMeshes.size() - 1];
}

void Mesh::BoundsOf(Vec3& mn, Vec3& mx) const {
    // Starts from a real vertex, so the box does not take in the origin by accident. An empty mesh
    // gives two zero corners.
    mn = mx = vertices.empty() ? Vec3(0) : vertices[0].position;
    for (auto& v : vertices) {
        mn = glm::min(mn, v.position);
        mx = glm::max(mx, v.position);
    }
}

namespace {

// Adds a flat quad a-b-c-d (counter-clockwise seen from outside) with normal n.
void AddQuad(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    // Indices are relative to the whole mesh: the third face of a box starts at vertex 8.
    uint32_t base = static_cast<uint32_t>(m.vertices.size());
    m.vertices.push_back({a, n, {0, 0}});
    m.vertices.push_back({b, n, {1, 0}});
    m.vertices.push_back({c, n, {1, 1}});
    m.vertices.push_back({d, n, {0, 1}});
    // Order the triangles so their cross product follows n whatever order the caller used.
    bool flip = glm::dot(glm::cross(b - a, c - a), n) < 0;
    if (!flip) m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    else m.indices.insert(m.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
}

} // namespace

std::shared_ptr<Mesh> Mesh::Box(const Vec3& size) {
    auto m = std::make_shared<Mesh>();
    Vec3 h = size * 0.5f;
    // Six faces with four vertices each, 24 in all, because corners shared between faces would
    // need three normals at once.
    for (int axis = 0; axis < 3; ++axis)
        for (int s = -1; s <= 1; s += 2) {
            Vec3 n(0);
            n[axis] = static_cast<float>(s);
            // The other two axes in cyclic order, so u cross v points along +axis. The faces with
            // s = -1 therefore arrive wound the wrong way and AddQuad flips them.
            int u = (axis + 1) % 3, v = (axis + 2) % 3;
            auto corner = [&](float cu, float cv) {
                Vec3 p;
                p[axis] = h[axis] * static_cast<float>(s);
                p[u] = h[u] * cu;
                p[v] = h[v] * cv;
                return p;
            };
            AddQuad(*m, corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1), n);
        }
    return m;
}

std::shared_ptr<Mesh> Mesh::Sphere(float radius, int segments, int rings) {
    auto m = std::make_shared<Mesh>();
    m->sphereRadius = radius;
    // Fewer than 3 segments or 2 rings would enclose no volume, so smaller values are raised.
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    for (int r = 0; r <= rings; ++r) {
        float v = static_cast<float>(r) / static_cast<float>(rings);
        float theta = v * 3.14159265f;  // 0 at the top
        // The last column repeats the first position with u = 1, so the texture does not run
        // backwards across the seam. 8 segments and 4 rings give 9 * 5 = 45 vertices.
        for (int s = 0; s <= segments; ++s) {
            float u = static_cast<float>(s) / static_cast<float>(segments);
            float phi = u * 6.2831853f;
            Vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            m->vertices.push_back({n * radius, n, {u, 1.0f - v}});
        }
    }
    uint32_t row = static_cast<uint32_t>(segments + 1);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // a and b are neighbours on one ring, c and d the same columns one ring further down.
            uint32_t a = static_cast<uint32_t>(r) * row + static_cast<uint32_t>(s), b = a + 1, c = a + row, d = c + 1;
            // At the poles a whole row sits on one point, so one triangle of each quad has no area
            // and is left out. 8 segments and 4 rings give 48 triangles.
            if (r != 0) m->indices.insert(m->indices.end(), {a, c, b});
            if (r != rings - 1) m->indices.insert(m->indices.end(), {b, c, d});
        }
    // Fix the orientation once from a sample triangle so it matches the outward normals.
    if (m->indices.size() >= 3) {
        auto& A = m->vertices[m->indices[0]];
        auto& B = m->vertices[m->indices[1]];
        auto& C = m->vertices[m->indices[2]];
        // One sample is enough because all triangles are wound alike. The first one has area
        // because the collapsed triangles at the pole were skipped.
        if (glm::dot(glm::cross(B.position - A.position, C.position - A.position), A.normal + B.normal + C.normal) < 0)
            for (size_t i = 0; i + 2 < m->indices.size(); i += 3) std::swap(m->indices[i + 1], m->indices[i + 2]);
    }
    return m;
}

std::shared_ptr<Mesh> Mesh::Cylinder(float radius, float height, int segments) {
    auto m = std::make_shared<Mesh>();
    segments = std::max(segments, 3);
    float hh = height * 0.5f;
    auto ring = [&](int s) {
        float phi = 6.2831853f * static_cast<float>(s) / static_cast<float>(segments);
        return Vec3(std::cos(phi), 0, std::sin(phi));
    };
    // Side: smooth normals.
    uint32_t base = 0;
    // Vertices go in bottom and top pairs, so even indices are at the bottom and odd ones at the
    // top. The quad for s = 3 uses 6, 7, 8 and 9.
    for (int s = 0; s <= segments; ++s) {
        Vec3 d = ring(s);
        float u = static_cast<float>(s) / static_cast<float>(segments);
        m->vertices.push_back({d * radius + Vec3(0, -hh, 0), d, {u, 0}});
        m->vertices.push_back({d * radius + Vec3(0, hh, 0), d, {u, 1}});
    }
    for (int s = 0; s < segments; ++s) {
        uint32_t a = base + 2 * static_cast<uint32_t>(s), b = a + 1, c = a + 2, d = a + 3;
        Vec3 pa = m->vertices[a].position, pb = m->vertices[b].position, pc = m->vertices[c].position;
        // Both orders split the quad along b-c; the test picks the one facing along the outward
        // normal.
        if (glm::dot(glm::cross(pb - pa, pc - pa), m->vertices[a].normal) > 0)
            m->indices.insert(m->indices.end(), {a, b, c, c, b, d});
        else
            m->indices.insert(m->indices.end(), {a, c, b, c, d, b});
    }
    // Caps: a fan around a centre vertex.
    for (int cap = -1; cap <= 1; cap += 2) {
        Vec3 n(0, static_cast<float>(cap), 0);
        uint32_t centre = static_cast<uint32_t>(m->vertices.size());
        const float y = hh * static_cast<float>(cap);
        // The caps get their own rim vertices, since those of the side carry radial normals.
        m->vertices.push_back({Vec3(0, y, 0), n, {0.5f, 0.5f}});
        for (int s = 0; s <= segments; ++s) {
            Vec3 d = ring(s);
            // Maps the unit circle into the 0 to 1 square: the direction (1, 0, 0) lands on uv (1,
            // 0.5).
            m->vertices.push_back({d * radius + Vec3(0, y, 0), n, {0.5f + d.x * 0.5f, 0.5f + d.z * 0.5f}});
        }
        for (int s = 0; s < segments; ++s) {
            uint32_t a = centre + 1 + static_cast<uint32_t>(s), b = a + 1;
            Vec3 pc = m->vertices[centre].position, pa = m->vertices[a].position, pb = m->vertices[b].position;
            // The same walk round the rim is clockwise seen from one end and counter-clockwise
            // from the other, so the two caps need opposite orders.
            if (glm::dot(glm::cross(pa - pc, pb - pc), n) > 0) m->indices.insert(m->indices.end(), {centre, a, b});
            else m->indices.insert(m->indices.end(), {centre, b, a});
        }
    }
    return m;
}

std::shared_ptr<Mesh> Mesh::Quad(const Vec2& size) {
    auto m = std::make_shared<Mesh>();
    Vec2 h = size * 0.5f;
    // These corners run counter-clockwise in xy, which faces +z, so AddQuad reverses them to match
    // the -z normal.
    AddQuad(*m, {-h.x, -h.y, 0}, {h.x, -h.y, 0}, {h.x, h.y, 0}, {-h.x, h.y, 0}, {0, 0, -1});
    return m;
}

// Shoelace sum over the edges, the last wrapping to the first point. Positive means
// counter-clockwise: the unit square gives 1, or -1 when listed backwards. Doubles limit the loss
// when large products nearly cancel.
float SignedArea(const std::vector<Vec2>& p) {
    double a = 0;
    for (size_t i = 0, n = p.size(); i < n; ++i) {
        const Vec2& u = p[i];
        const Vec2& v = p[(i + 1) % n];
        a += static_cast<double>(u.x) * v.y - static_cast<double>(v.x) * u.y;
    }
    return static_cast<float>(a * 0.5);
}

namespace {
// Twice the signed area of a-b-c, positive for a left turn at b: (0,0), (2,0), (0,3) gives 6.
float Cross2(Vec2 a, Vec2 b, Vec2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// Needs a-b-c counter-clockwise; Triangulate calls it only after finding a positive Cross2.
bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    // Inclusive, so a reflex vertex touching an ear's edge blocks it.
    return Cross2(a, b, p) >= 0 && Cross2(b, c, p) >= 0 && Cross2(c, a, p) >= 0;
}
} // namespace

// Ear clipping: repeatedly cuts off a convex corner whose triangle holds no other vertex, until
// three corners remain. The result indexes poly, three entries per triangle, counter-clockwise
// whichever way the input runs.
std::vector<uint32_t> Triangulate(const std::vector<Vec2>& poly) {
    std::vector<uint32_t> out;
    size_t n = poly.size();
    if (n < 3) return out;
    std::vector<uint32_t> ring(n);
    bool ccw = SignedArea(poly) > 0;
    // A clockwise polygon of four is walked as 3, 2, 1, 0, so convex corners have a positive
    // Cross2 in both cases.
    for (size_t i = 0; i < n; ++i) ring[i] = static_cast<uint32_t>(ccw ? i : n - 1 - i);
    size_t guard = 0;
    // Each pass removes one corner or returns, so the guard is only an upper bound.
    while (ring.size() > 3 && guard++ < n * n) {
        bool clipped = false;
        size_t m = ring.size();
        for (size_t i = 0; i < m; ++i) {
            // Adding m before subtracting 1 keeps the unsigned index from wrapping below zero at i
            // = 0.
            uint32_t ia = ring[(i + m - 1) % m], ib = ring[i], ic = ring[(i + 1) % m];
            Vec2 a = poly[ia], b = poly[ib], c = poly[ic];
            float cr = Cross2(a, b, c);
            if (cr <= 1e-12f) continue;  // reflex or degenerate corner
            bool blocked = false;
            for (size_t j = 0; j < m && !blocked; ++j) {
                uint32_t k = ring[j];
                if (k == ia || k == ib || k == ic) continue;
                // A repeated point lying exactly on a corner of the ear would count as inside and
                // block it.
                if (poly[k] == a || poly[k] == b || poly[k] == c) continue;
                blocked = InTriangle(poly[k], a, b, c);
            }
            if (blocked) continue;
            out.insert(out.end(), {ia, ib, ic});
            ring.erase(ring.begin() + static_cast<long>(i));
            clipped = true;
            // The ring has changed, so the scan starts again with the new size.
            break;
        }
        if (!clipped) {
            // Only collinear leftovers remain: drop a degenerate corner, else give up.
            bool dropped = false;
            for (size_t i = 0; i < m; ++i) {
                Vec2 a = poly[ring[(i + m - 1) % m]], b = poly[ring[i]], c = poly[ring[(i + 1) % m]];
                if (std::fabs(Cross2(a, b, c)) <= 1e-9f) {
                    ring.erase(ring.begin() + static_cast<long>(i));
                    dropped = true;
                    break;
                }
            }
            // Triangles found so far are discarded too, so the caller gets an empty list, not a
            // partial fill.
            if (!dropped) return {};
        }
    }
    if (ring.size() == 3) {
        Vec2 a = poly[ring[0]], b = poly[ring[1]], c = poly[ring[2]];
        // A polygon with all its points on one line ends here with no triangle.
        if (Cross2(a, b, c) > 1e-12f) out.insert(out.end(), {ring[0], ring[1], ring[2]});
    }
    return out;
}

// Builds a prism centred on z = 0, or returns null when the polygon has fewer than three points or
// yields no triangles.
std::shared_ptr<Mesh> Mesh::Extrude(const std::vector<Vec2>& polygon, float depth) {
    if (polygon.size() < 3) return nullptr;
    std::vector<uint32_t> tris = Triangulate(polygon);
    if (tris.empty()) return nullptr;
    auto m = std::make_shared<Mesh>();
    float hz = depth * 0.5f;
    Vec2 mn = polygon[0], mx = polygon[0];
    for (auto& p : polygon) {
        mn = glm::min(mn, p);
        mx = glm::max(mx, p);
    }
    // The floor avoids dividing by zero in uvOf.
    Vec2 ext = glm::max(mx - mn, Vec2(1e-6f));
    auto uvOf = [&](Vec2 p) { return (p - mn) / ext; };
    size_t n = polygon.size();

    // Front (z = -hz, normal -z). The triangles are counter-clockwise in xy, so their cross
    // product points +z: reverse them for the front face.
    uint32_t front = 0;
    // One vertex per polygon point in the same order, so the triangle indices need only the offset
    // of the face.
    for (size_t i = 0; i < n; ++i) m->vertices.push_back({Vec3(polygon[i], -hz), {0, 0, -1}, uvOf(polygon[i])});
    for (size_t t = 0; t < tris.size(); t += 3)
        m->indices.insert(m->indices.end(), {front + tris[t], front + tris[t + 2], front + tris[t + 1]});
    uint32_t frontCount = static_cast<uint32_t>(m->indices.size());

    // Sides: one flat quad per edge, normal pointing out of the polygon.
    bool ccw = SignedArea(polygon) > 0;
    // Length walked so far: u on the sides grows with distance, so a texture is not stretched on
    // long edges.
    float run = 0;
    for (size_t i = 0; i < n; ++i) {
        Vec2 a = polygon[i], b = polygon[(i + 1) % n];
        Vec2 e = b - a;
        float len = glm::length(e);
        // A repeated point gives an edge with no direction, and dividing by its length would spoil
        // the normal.
        if (len < 1e-7f) continue;
        // The edge turned a quarter outwards: on a counter-clockwise polygon the bottom edge (1,
        // 0) gives (0, -1).
        Vec2 out2 = ccw ? Vec2(e.y, -e.x) / len : Vec2(-e.y, e.x) / len;
        Vec3 nrm(out2, 0);
        uint32_t base = static_cast<uint32_t>(m->vertices.size());
        m->vertices.push_back({Vec3(a, -hz), nrm, {run, 0}});
        m->vertices.push_back({Vec3(b, -hz), nrm, {run + len, 0}});
        m->vertices.push_back({Vec3(b, hz), nrm, {run + len, 1}});
        m->vertices.push_back({Vec3(a, hz), nrm, {run, 1}});
        run += len;
        Vec3 pa = m->vertices[base].position, pb = m->vertices[base + 1].position, pc = m->vertices[base + 2].position;
        if (glm::dot(glm::cross(pb - pa, pc - pa), nrm) > 0)
            m->indices.insert(m->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        else
            m->indices.insert(m->indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    }
    uint32_t sideEnd = static_cast<uint32_t>(m->indices.size());

    // Back (z = +hz, normal +z): the ccw triangles as they are.
    uint32_t back = static_cast<uint32_t>(m->vertices.size());
    for (size_t i = 0; i < n; ++i) m->vertices.push_back({Vec3(polygon[i], hz), {0, 0, 1}, uvOf(polygon[i])});
    for (size_t t = 0; t < tris.size(); t += 3)
        m->indices.insert(m->indices.end(), {back + tris[t], back + tris[t + 1], back + tris[t + 2]});
    uint32_t total = static_cast<uint32_t>(m->indices.size());

    // Start and count of front, sides and back, in that order. For a four-sided polygon: {0, 6},
    // {6, 24}, {30, 6}.
    m->subMeshes = {{0, frontCount}, {frontCount, sideEnd - frontCount}, {sideEnd, total - sideEnd}};
    return m;
}

} // namespace engine
