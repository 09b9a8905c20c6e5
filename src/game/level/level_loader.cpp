// Level template loader: JSON to LevelTemplate with every field checked, and the library of
// template lists named by assets/levels/index.json.
#include "game/level/level_loader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/asset_dir.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "game/context/game_context.h"
#include "game/level/level_manager.h"
#include "game/level/level_pieces.h"

namespace {
using json = nlohmann::json;
using engine::Vec2;
using engine::Vec3;

// Default bound for each coordinate, in both directions. V3 applies it to rotations as well, so
// these may exceed a full turn.
constexpr float kCoordLimit = 1000.0f;

// Joins "maze" and "pivot" to "maze.pivot"; top level fields pass an empty base and get no leading
// dot.
std::string Join(const std::string& base, const std::string& key) { return base.empty() ? key : base + "." + key; }
std::string Index(const std::string& base, size_t i) { return base + "[" + std::to_string(i) + "]"; }

// A stream prints 0.15f as 0.15, where std::to_string would show 0.150000 in the designer's
// message.
std::string Num(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// Reads fields of one file, keeping the first error.
class Reader {
public:
    // Keeps references to both arguments, so the file name and the error must outlive the reader.
    Reader(const std::string& file, LevelLoadError& err) : file_(file), err_(err) {}

    // Always returns false, so a check can end with `return Fail(...)`. Later failures leave the
    // recorded error as it is, which keeps the message on the cause and not on something that
    // follows from it.
    bool Fail(const std::string& path, const std::string& reason) {
        if (!failed_) err_ = {file_, path, reason};
        failed_ = true;
        return false;
    }
    bool Failed() const { return failed_; }

    // `j` must be an object holding only `allowed` keys and every `required` one.
    bool Fields(const json& j, const std::string& path, std::initializer_list<const char*> allowed,
                std::initializer_list<const char*> required) {
        // The conversion to a vector picks the other overload; passing `allowed` on as it is would
        // make this function call itself without end.
        return Fields(j, path, std::vector<const char*>(allowed), required);
    }
    // Unknown keys are looked for before missing ones. A misspelt required field such as "pivott"
    // is therefore reported under the name the designer wrote, not as a missing "pivot".
    bool Fields(const json& j, const std::string& path, const std::vector<const char*>& allowed,
                std::initializer_list<const char*> required) {
        if (!j.is_object()) return Fail(path, "expected an object");
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool known = false;
            for (const char* a : allowed) known = known || it.key() == a;
            if (!known) return Fail(Join(path, it.key()), "unknown field");
        }
        for (const char* r : required)
            if (!j.contains(r)) return Fail(Join(path, r), "missing required field");
        return true;
    }

    // A missing key is no error here and leaves `out` at its default; whether a field may be
    // missing is decided by Fields. The other readers that take a key work the same way.
    bool Float(const json& j, const char* key, const std::string& base, float& out, float lo, float hi) {
        if (!j.contains(key)) return true;
        return FloatValue(j[key], Join(base, key), out, lo, hi);
    }
    bool FloatValue(const json& v, const std::string& path, float& out, float lo, float hi) {
        if (!v.is_number()) return Fail(path, "expected a number");
        // Compared as the float it becomes: a written 0.15 is the bound 0.15f, and bounds are inclusive.
        const double d = v.get<double>();
        // As a double, 0.15 is smaller than 0.15f, which is about 0.150000006. Comparing doubles
        // would refuse a wall of exactly the least thickness.
        const float f = static_cast<float>(d);
        // The range is written as a negation so that NaN, for which both comparisons are false, is
        // refused as well.
        if (!std::isfinite(d) || !(f >= lo && f <= hi))
            return Fail(path, "must be between " + Num(lo) + " and " + Num(hi) + ", is " + Num(f));
        out = f;
        return true;
    }
    bool Int(const json& j, const char* key, const std::string& base, int& out, int lo, int hi) {
        if (!j.contains(key)) return true;
        const json& v = j[key];
        std::string path = Join(base, key);
        // A number written as 5.0 counts as floating point for the JSON library and is refused,
        // even though its value is whole.
        if (!v.is_number_integer()) return Fail(path, "expected an integer");
        // Read in 64 bits so that a value such as 3000000000 meets the range check intact; it is
        // narrowed to int only after passing.
        long long x = v.get<long long>();
        if (x < lo || x > hi) return Fail(path, "must be between " + std::to_string(lo) + " and " + std::to_string(hi) + ", is " + std::to_string(x));
        out = static_cast<int>(x);
        return true;
    }
    bool Bool(const json& j, const char* key, const std::string& base, bool& out) {
        if (!j.contains(key)) return true;
        if (!j[key].is_boolean()) return Fail(Join(base, key), "expected true or false");
        out = j[key].get<bool>();
        return true;
    }
    bool String(const json& j, const char* key, const std::string& base, std::string& out) {
        if (!j.contains(key)) return true;
        if (!j[key].is_string()) return Fail(Join(base, key), "expected a string");
        out = j[key].get<std::string>();
        // A string may be left out, but not written as empty.
        if (out.empty()) return Fail(Join(base, key), "must not be empty");
        return true;
    }
    // The bounds hold for x and y separately. If y is refused, x has already been written;
    // ParseLevelTemplate throws the whole template away in that case.
    bool Vec2Value(const json& v, const std::string& path, Vec2& out, float lo = -kCoordLimit, float hi = kCoordLimit) {
        if (!v.is_array() || v.size() != 2) return Fail(path, "expected [x, y]");
        return FloatValue(v[0], Index(path, 0), out.x, lo, hi) && FloatValue(v[1], Index(path, 1), out.y, lo, hi);
    }
    bool V2(const json& j, const char* key, const std::string& base, Vec2& out, float lo = -kCoordLimit, float hi = kCoordLimit) {
        if (!j.contains(key)) return true;
        return Vec2Value(j[key], Join(base, key), out, lo, hi);
    }
    bool V3(const json& j, const char* key, const std::string& base, Vec3& out) {
        if (!j.contains(key)) return true;
        const json& v = j[key];
        std::string path = Join(base, key);
        if (!v.is_array() || v.size() != 3) return Fail(path, "expected [x, y, z]");
        for (int i = 0; i < 3; ++i)
            if (!FloatValue(v[static_cast<size_t>(i)], Index(path, static_cast<size_t>(i)), out[i], -kCoordLimit,
                            kCoordLimit))
                return false;
        return true;
    }
    // Array of objects under `key`, each read by `each(element, path)`.
    template <typename F>
    bool Array(const json& j, const char* key, const std::string& base, size_t maxCount, F each) {
        if (!j.contains(key)) return true;
        const json& v = j[key];
        std::string path = Join(base, key);
        if (!v.is_array()) return Fail(path, "expected an array");
        if (v.size() > maxCount) return Fail(path, "at most " + std::to_string(maxCount) + " entries");
        // Stops at the first refused entry. Array adds no message of its own here, so `each` must
        // have recorded one through Fail before it returns false.
        for (size_t i = 0; i < v.size(); ++i)
            if (!each(v[i], Index(path, i))) return false;
        return true;
    }

private:
    const std::string& file_;
    LevelLoadError& err_;
    bool failed_ = false;
};

// The sign of `cross` tells on which side of a line a point lies. The segments cross when a and b
// lie on opposite sides of cd, and c and d on opposite sides of ab. For (0,0)-(2,2) and
// (0,2)-(2,0) the values are -4, 4, 4 and -4, a crossing. Segments that only touch, or lie on one
// line, give a zero and do not count.
bool SegmentsCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    auto cross = [](Vec2 o, Vec2 p, Vec2 q) { return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x); };
    float d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Sanity of a wall polygon: enough distinct points, an area, no crossing edges.
bool CheckPolygon(Reader& r, const std::vector<Vec2>& p, const std::string& path) {
    if (p.size() < 3) return r.Fail(path, "a polygon needs at least 3 points");
    // The modulo includes the closing edge from the last point to the first. An outline that
    // repeats its first point at the end is therefore refused, with the error at index 0: the
    // polygon closes itself.
    for (size_t i = 0; i < p.size(); ++i)
        if (glm::length(p[(i + 1) % p.size()] - p[i]) < 1e-3f)
            return r.Fail(Index(path, (i + 1) % p.size()), "repeats the point before it");
    // The sum is twice the signed area: a unit square gives 2 or -2 depending on its direction.
    // fabs accepts both directions, and the factor 0.5 compares the real area with 0.001.
    double area = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vec2& a = p[i];
        const Vec2& b = p[(i + 1) % p.size()];
        area += double(a.x) * b.y - double(b.x) * a.y;
    }
    if (std::fabs(area) * 0.5 < 1e-3) return r.Fail(path, "the polygon has no area");
    size_t n = p.size();
    // Tests pairs of edges that share no point, so k starts two after i. With 4 points only the
    // pairs 0 and 2, and 1 and 3, are left.
    for (size_t i = 0; i < n; ++i)
        for (size_t k = i + 2; k < n; ++k) {
            if (i == 0 && k == n - 1) continue;  // neighbours through the closing edge
            if (SegmentsCross(p[i], p[(i + 1) % n], p[k], p[(k + 1) % n]))
                return r.Fail(Index(path, k), "edge crosses edge " + std::to_string(i) + " (the polygon intersects itself)");
        }
    return true;
}

// `extra` names the additional keys this kind of box may hold. They are only accepted here, not
// read: the caller reads them afterwards.
bool ReadBox(Reader& r, const json& j, const std::string& path, PlacedBox& b, std::initializer_list<const char*> extra,
             std::initializer_list<const char*> extraRequired = {}) {
    std::vector<const char*> allowed{"position", "size", "angle"};
    allowed.insert(allowed.end(), extra.begin(), extra.end());
    std::vector<const char*> required{"position", "size"};
    required.insert(required.end(), extraRequired.begin(), extraRequired.end());
    // Fields() takes initializer lists; check by hand with the merged lists.
    if (!j.is_object()) return r.Fail(path, "expected an object");
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* a : allowed) known = known || it.key() == a;
        if (!known) return r.Fail(Join(path, it.key()), "unknown field");
    }
    for (const char* q : required)
        if (!j.contains(q)) return r.Fail(Join(path, q), "missing required field");
    return r.V2(j, "position", path, b.position) && r.V2(j, "size", path, b.size, 0.05f, 100.0f) &&
           r.Float(j, "angle", path, b.angle, -360, 360);
}

// Every convex piece a wall becomes must be one the physics engine accepts, or building the
// level would end the game.
bool CheckBuildable(Reader& r, const WallShape& w, const std::string& path, const char* hint) {
    // Splits the wall with the same function that BuildWall uses, so the pieces tested are the
    // pieces later built. A wall that yields none passes, as the builder gives it an edge chain.
    const auto pieces = WallConvexPieces(w);
    for (size_t i = 0; i < pieces.size(); ++i) {
        // The engine puts its reason here. It starts as an empty string because it is joined into
        // the message, where a null pointer must not end up.
        const char* why = "";
        if (!engine::PhysicsCanBuildPolygon(pieces[i], &why))
            return r.Fail(path, std::string("too small to be built (piece ") + std::to_string(i + 1) + " of " +
                                    std::to_string(pieces.size()) + ": " + why + "); " + hint);
    }
    return true;
}

bool ReadWall(Reader& r, const json& j, const std::string& path, WallShape& w) {
    if (!r.Fields(j, path, {"points", "arc", "segment"}, {})) return false;
    // Counting the three keys catches a wall with none of them as well as one with two.
    int kinds = int(j.contains("points")) + int(j.contains("arc")) + int(j.contains("segment"));
    if (kinds != 1) return r.Fail(path, "a wall is exactly one of points, arc or segment");
    if (j.contains("points")) {
        w.kind = WallShape::Kind::Polygon;
        const json& pts = j["points"];
        std::string pp = Join(path, "points");
        if (!pts.is_array()) return r.Fail(pp, "expected an array of [x, y]");
        if (pts.size() > 64) return r.Fail(pp, "at most 64 points");
        // Sized first, so that each point is read straight into its place.
        w.points.resize(pts.size());
        for (size_t i = 0; i < pts.size(); ++i)
            if (!r.Vec2Value(pts[i], Index(pp, i), w.points[i])) return false;
        return CheckPolygon(r, w.points, pp);
    }
    if (j.contains("arc")) {
        w.kind = WallShape::Kind::Arc;
        const json& a = j["arc"];
        std::string ap = Join(path, "arc");
        if (!r.Fields(a, ap, {"center", "radius", "from", "to", "thickness"}, {"radius", "from", "to"})) return false;
        if (!r.V2(a, "center", ap, w.center) || !r.Float(a, "radius", ap, w.radius, 0.2f, 50) ||
            !r.Float(a, "from", ap, w.from, -720, 720) || !r.Float(a, "to", ap, w.to, -720, 720) ||
            !r.Float(a, "thickness", ap, w.thickness, 0.15f, 0.3f))
            return false;
        // Angles do not wrap around. An arc from 300 to 60 degrees is refused and has to be
        // written as 300 to 420; the limits of 720 leave room for that.
        if (w.to <= w.from) return r.Fail(Join(ap, "to"), "must be greater than from");
        if (w.to - w.from >= 360)
            return r.Fail(Join(ap, "to"), "an arc spans less than 360 degrees: a closed ring has no outline to build "
                                          "(leave a gap, or make it of two arcs)");
        // Runs last, when radius, span and thickness are known to be in range. The error is placed
        // on "to" because that is the value the hint asks to change.
        return CheckBuildable(r, w, Join(ap, "to"), "span more degrees or use a larger radius");
    }
    // Neither of the other two keys is present at this point, so "segment" must be.
    w.kind = WallShape::Kind::Segment;
    const json& s = j["segment"];
    std::string sp = Join(path, "segment");
    if (!r.Fields(s, sp, {"from", "to", "thickness"}, {"from", "to"})) return false;
    if (!r.V2(s, "from", sp, w.a) || !r.V2(s, "to", sp, w.b) || !r.Float(s, "thickness", sp, w.thickness, 0.15f, 0.3f))
        return false;
    // Tested before the wall is split, because a segment without length has no direction to lay
    // its thickness across.
    if (glm::length(w.b - w.a) < 0.05f) return r.Fail(Join(sp, "to"), "a segment must be at least 0.05 long");
    return CheckBuildable(r, w, Join(sp, "to"), "make it longer");
}

bool ReadMaze(Reader& r, const json& j, const std::string& path, MazeTemplate& m) {
    if (!r.Fields(j, path, {"pivot", "depth", "spaceRadius", "walls", "controller"}, {"pivot", "spaceRadius", "walls"}))
        return false;
    if (!r.V2(j, "pivot", path, m.pivot) || !r.Float(j, "depth", path, m.depth, 0.1f, 3) ||
        !r.Float(j, "spaceRadius", path, m.spaceRadius, 0.5f, 50))
        return false;
    // Each wall is added first and then read in place. A wall left half read by an error goes away
    // with the rest of the template.
    if (!r.Array(j, "walls", path, 256, [&](const json& e, const std::string& p) {
            m.walls.emplace_back();
            return ReadWall(r, e, p, m.walls.back());
        }))
        return false;
    // Fields only proves that "walls" is there; an empty array passes both it and Array.
    if (m.walls.empty()) return r.Fail(Join(path, "walls"), "a maze needs at least one wall");
    if (j.contains("controller")) {
        const json& c = j["controller"];
        std::string cp = Join(path, "controller");
        if (!r.Fields(c, cp, {"Space", "Axis", "ScaleByTime"}, {})) return false;
        if (c.contains("Space")) {
            if (!c["Space"].is_string() || (c["Space"] != "world" && c["Space"] != "self"))
                return r.Fail(Join(cp, "Space"), "expected \"world\" or \"self\"");
            // BuildMaze copies this number to the RotateController unchanged. Without the key the
            // template's default stays.
            m.controller.Space = c["Space"] == "world" ? 0 : 1;
        }
        if (!r.V3(c, "Axis", cp, m.controller.Axis) || !r.Bool(c, "ScaleByTime", cp, m.controller.ScaleByTime)) return false;
        // A zero vector gives no direction to turn about. The test looks at the final value, so it
        // covers the default axis too.
        if (glm::length(m.controller.Axis) < 1e-3f) return r.Fail(Join(cp, "Axis"), "must not be zero");
    }
    return true;
}

// One entry of a piece list (or the list itself, for its check), for the piece table's readers.
class EntryFields final : public PieceFields {
public:
    // Ties the reader to one JSON value and its path, so a piece type can name plain keys and
    // still get errors with the full path. It holds references and must not outlive the reader or
    // the JSON.
    EntryFields(Reader& r, const json& j, std::string path) : r_(r), j_(j), path_(std::move(path)) {}
    bool Box(PlacedBox& box, std::initializer_list<const char*> keys, std::initializer_list<const char*> required) override {
        return ReadBox(r_, j_, path_, box, keys, required);
    }
    bool Int(const char* key, int& out, int lo, int hi) override { return r_.Int(j_, key, path_, out, lo, hi); }
    bool Float(const char* key, float& out, float lo, float hi) override { return r_.Float(j_, key, path_, out, lo, hi); }
    bool Bool(const char* key, bool& out) override { return r_.Bool(j_, key, path_, out); }
    bool String(const char* key, std::string& out) override { return r_.String(j_, key, path_, out); }
    // Reports against the entry as a whole, for rules that join several fields; the readers above
    // name the single field.
    bool Fail(const std::string& reason) override { return r_.Fail(path_, reason); }

private:
    Reader& r_;
    const json& j_;
    std::string path_;
};

bool ReadTemplate(Reader& r, const json& j, LevelTemplate& t) {
    const std::vector<const PieceType*> pieceLists = BuiltinPieces().Lists();
    std::vector<const char*> keys{"StartBallsAmount", "CompleteAmount", "PerfectAmount", "CamPosition", "CamRotation",
                                  "position", "rotation", "maze", "finishSpace", "bucket", "counter", "outOfPlay",
                                  "endWithin", "grade", "family", "comment"};
    // The names of the piece lists come from the table, so a type added there is accepted here
    // without a change to the fixed keys.
    for (const PieceType* p : pieceLists) keys.push_back(p->list);
    if (!r.Fields(j, "", keys,
                  {"StartBallsAmount", "CompleteAmount", "PerfectAmount", "CamPosition", "maze", "bucket", "counter"}))
        return false;
    // The text is checked but not stored; it exists only for people reading the file.
    if (j.contains("comment") && !j["comment"].is_string()) return r.Fail("comment", "expected a string");
    if (!r.String(j, "family", "", t.family)) return false;
    // The level drops its start balls at the generator's start positions, one ball each: more
    // would silently never be dropped.
    const int startPositions = static_cast<int>(LevelManager::DefaultStartPositions().size());
    // Comes before the general range check to give a message that explains the limit. A value that
    // is not an integer falls through to Int, which reports the wrong type.
    if (const auto it = j.find("StartBallsAmount");
        it != j.end() && it->is_number_integer() && it->get<long long>() > startPositions)
        return r.Fail("StartBallsAmount", "must be at most " + std::to_string(startPositions) +
                                              " (a level drops its start balls at " + std::to_string(startPositions) +
                                              " start positions), is " + std::to_string(it->get<long long>()));
    if (!r.Int(j, "StartBallsAmount", "", t.StartBallsAmount, 1, startPositions) ||
        !r.Int(j, "CompleteAmount", "", t.CompleteAmount, 1, 100000) ||
        !r.Int(j, "PerfectAmount", "", t.PerfectAmount, 1, 100000) || !r.Int(j, "grade", "", t.grade, 1, 5))
        return false;
    // Equal amounts are refused too: with CompleteAmount 50 the smallest PerfectAmount is 51.
    if (t.PerfectAmount <= t.CompleteAmount)
        return r.Fail("PerfectAmount", "must be greater than CompleteAmount (" + std::to_string(t.CompleteAmount) + ")");
    if (!r.V3(j, "CamPosition", "", t.CamPosition) || !r.V3(j, "CamRotation", "", t.CamRotation) ||
        !r.V3(j, "position", "", t.position) || !r.V3(j, "rotation", "", t.rotation) ||
        !r.Float(j, "endWithin", "", t.endWithin, 10, 3600))
        return false;
    // Indexing constant JSON with a missing key is undefined behaviour. This line, and the ones
    // for "bucket" and "counter" below, rely on the required keys having been checked at the top.
    if (!ReadMaze(r, j["maze"], "maze", t.maze)) return false;

    for (const PieceType* p : pieceLists) {
        // The table row reads each entry into the template itself; the lambda only supplies the
        // entry's path.
        if (!r.Array(j, p->list, "", p->maxCount, [&](const json& e, const std::string& path) {
                EntryFields entry(r, e, path);
                return p->read(entry, t);
            }))
            return false;
        // A type's check sees its list as a whole, so it runs after the last entry is read, and
        // also when the list is missing. Here EntryFields wraps the whole template but carries the
        // list's name as its path, so Fail points at the list.
        if (EntryFields list(r, j, p->list); p->check && !p->check(list, t)) return false;
    }
    // Both boxes are optional and take no keys beyond position, size and angle. One that is not
    // written stays unset, and BuildPieces then makes no trigger for it.
    for (const char* key : {"finishSpace", "outOfPlay"}) {
        if (!j.contains(key)) continue;
        PlacedBox b;
        if (!ReadBox(r, j[key], key, b, {})) return false;
        (std::string(key) == "finishSpace" ? t.finishSpace : t.outOfPlay) = b;
    }

    const json& bj = j["bucket"];
    if (!r.Fields(bj, "bucket", {"position", "size", "wall", "standHeight", "standWidth"}, {"position", "size"}) ||
        !r.V2(bj, "position", "bucket", t.bucket.position) || !r.V2(bj, "size", "bucket", t.bucket.size, 0.5f, 30) ||
        !r.Float(bj, "wall", "bucket", t.bucket.wall, 0.1f, 0.5f) ||
        !r.Float(bj, "standHeight", "bucket", t.bucket.standHeight, 0, 20) ||
        !r.Float(bj, "standWidth", "bucket", t.bucket.standWidth, 0.1f, 30))
        return false;
    // The separate ranges do not rule this out: a width of 1 and walls of 0.5 are each allowed but
    // leave no room. With walls of 0.5 the width has to exceed 1.3.
    if (t.bucket.size.x <= 2 * t.bucket.wall + 0.3f)
        return r.Fail("bucket.size[0]", "leaves no room inside the walls");

    const json& cj = j["counter"];
    if (!r.Fields(cj, "counter", {"position", "size"}, {"position"}) || !r.V2(cj, "position", "counter", t.counter.position) ||
        !r.Float(cj, "size", "counter", t.counter.size, 0.1f, 3))
        return false;
    return true;
}

// `ok` only tells whether the file could be opened. An empty file gives true and an empty text,
// which the JSON parser then refuses.
std::string ReadFile(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Cuts at the last dot only: "a.b.json" becomes "a.b", and a name without a dot stays whole.
std::string Stem(const std::string& file) {
    auto dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}
} // namespace

// A file that could not be read or parsed has no field to blame, so its message goes straight from
// the file name to the reason.
std::string LevelLoadError::Message() const {
    return fieldPath.empty() ? file + ": " + reason : file + ": " + fieldPath + ": " + reason;
}

// Where the text stops being JSON, and why, for a designer to find it.
std::string JsonSyntaxError(const std::string& text) {
    try {
        // Parsed only for the exception's position; the value itself is not wanted.
        [[maybe_unused]] const json parsed = json::parse(text);
    } catch (const json::parse_error& e) {
        // The library counts bytes from 1, so one is taken off to get an offset. For text that
        // ends too early the position can lie behind the last character, hence the limit to the
        // text's size.
        const size_t at = std::min(text.size(), e.byte > 0 ? static_cast<size_t>(e.byte - 1) : size_t(0));
        size_t line = 1, column = 1;
        for (size_t i = 0; i < at; ++i) {
            if (text[i] == '\n') ++line, column = 1;
            else ++column;
        }
        std::string why = e.what();
        // The library's text starts with its own tag and position and gives the reason after a
        // colon. Searching from "parse error" skips what comes before; if either part is not
        // found, the whole text is kept.
        const size_t colon = why.find(": ", why.find("parse error"));
        why = colon == std::string::npos ? why : why.substr(colon + 2);
        return "not valid JSON at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + why;
    } catch (const json::exception& e) {
        return std::string("not valid JSON: ") + e.what();
    }
    // Reached only when the text parses after all.
    return "not valid JSON";
}

bool ParseLevelTemplate(const std::string& text, const std::string& file, LevelTemplate& out, LevelLoadError& error) {
    // The last argument turns exceptions off: bad text gives a discarded value instead. Only then
    // is the text parsed a second time, by JsonSyntaxError, to find the position.
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = {file, "", JsonSyntaxError(text)};
        return false;
    }
    // Everything is read into a local template, so `out` stays as it was when any check fails.
    LevelTemplate t;
    t.file = file;
    t.name = Stem(file);
    Reader r(file, error);
    if (!ReadTemplate(r, j, t)) return false;
    out = std::move(t);
    return true;
}

// These are the keys index.json has to hold, and besides "comment" the only ones it may hold.
// LoadFrom also ties rules to the names: "WithoutObstacles" within a name, and
// "BossLevelTemplates" as a whole. Renaming a list means changing those tests as well.
const std::vector<std::string>& LevelLibrary::ListNames() {
    static const std::vector<std::string> names{"StartLevelTemplates", "StartLevelTemplatesWithoutObstacles",
                                                "LevelTemplates",      "LevelMixedTemplates",
                                                "LevelTemplatesWithoutObstacles", "BossLevelTemplates"};
    return names;
}

namespace {
// A world's library; the templates are read when the world first asks.
struct LibrarySlot {
    // Unset means that nobody has asked yet. A library whose loading failed is set but empty.
    std::optional<LevelLibrary> library;
};

const LevelLibrary& FromContext(engine::WorldContext& context) {
    LibrarySlot& slot = context.Get<LibrarySlot>();
    if (!slot.library) {
        LevelLibrary l;
        std::string error;
        if (!l.LoadFrom(engine::AssetDir(BALLMAZE_ASSET_DIR) + "/levels", &error))
            engine::Log::Error("LevelLibrary: " + error);
        // Stored even after a failure, so the error is logged once and the files are not read
        // again on each request. Callers then get empty lists.
        slot.library = std::move(l);
    }
    return *slot.library;
}
} // namespace

const LevelLibrary& LevelLibrary::Get() { return FromContext(AmbientGameContext()); }

const LevelLibrary& LevelLibrary::Get(engine::World& world) { return FromContext(world.Context()); }

// Installing before the first Get keeps the files from being read at all. Templates of a library
// already in place are destroyed with it, so no level may still point at them.
void LevelLibrary::Install(engine::World& world, LevelLibrary library) {
    world.Context().Get<LibrarySlot>().library = std::move(library);
}

// Hands the previous library back so that the caller can keep its templates alive or restore it
// later. If none was loaded yet, the result is an empty library; the files are not read for it.
LevelLibrary LevelLibrary::Replace(engine::World& world, LevelLibrary library) {
    std::optional<LevelLibrary>& slot = world.Context().Get<LibrarySlot>().library;
    LevelLibrary old = slot ? std::move(*slot) : LevelLibrary{};
    slot = std::move(library);
    return old;
}

bool LevelLibrary::LoadFrom(const std::string& dir, std::string* error) {
    LevelLoadError e;
    bool ok = LoadFrom(dir, e);
    // `error` may be null and is written only on failure.
    if (!ok && error) *error = e.Message();
    return ok;
}

bool LevelLibrary::LoadFrom(const std::string& dir, LevelLoadError& error) {
    const std::string indexFile = "index.json";
    bool readOk = false;
    std::string text = ReadFile(dir + "/" + indexFile, readOk);
    if (!readOk) {
        error = {indexFile, "", "cannot be read from " + dir};
        return false;
    }
    json index = json::parse(text, nullptr, false);
    if (index.is_discarded()) {
        error = {indexFile, "", JsonSyntaxError(text)};
        return false;
    }
    Reader r(indexFile, error);
    if (!index.is_object()) return r.Fail("", "expected an object");
    // Unknown names are refused before any template is read, so a misspelt list is reported as
    // such and not as a missing one.
    for (auto it = index.begin(); it != index.end(); ++it) {
        bool known = it.key() == "comment";
        for (const auto& n : ListNames()) known = known || it.key() == n;
        if (!known) return r.Fail(it.key(), "unknown list");
    }

    // `templates` owns the objects, while `byFile` and `lists` only point at them. Each object is
    // allocated on its own, so its address holds while the vector grows or is moved.
    std::vector<std::unique_ptr<LevelTemplate>> templates;
    std::map<std::string, const LevelTemplate*> byFile;
    std::map<std::string, std::vector<const LevelTemplate*>> lists;
    for (const auto& name : ListNames()) {
        if (!index.contains(name)) return r.Fail(name, "missing required list");
        const json& list = index[name];
        if (!list.is_array()) return r.Fail(name, "expected an array of file names");
        if (list.empty()) return r.Fail(name, "a list must name at least one template");
        auto& out = lists[name];
        for (size_t i = 0; i < list.size(); ++i) {
            std::string path = Index(name, i);
            if (!list[i].is_string()) return r.Fail(path, "expected a file name");
            std::string file = list[i].get<std::string>();
            if (file.empty() || file.find('/') != std::string::npos || file.find('\\') != std::string::npos)
                return r.Fail(path, "expected a plain file name inside the levels folder");
            // The file system's own limits give clean errors here too, never an exception.
            if (file.size() > 255)
                return r.Fail(path, "a file name of " + std::to_string(file.size()) + " bytes (at most 255)");
            if (file.find('\0') != std::string::npos) return r.Fail(path, "a file name with a NUL character");
            std::error_code fsError;
            // On some systems a folder can be opened like a file and then reads as empty, which
            // would end in a misleading JSON error. The error_code overload reports trouble
            // without throwing.
            if (file == "." || file == ".." || std::filesystem::is_directory(dir + "/" + file, fsError))
                return r.Fail(path, "names a folder (\"" + file + "\"), not a template file");
            // A file named in several lists is read once, and those lists share one template.
            auto found = byFile.find(file);
            if (found == byFile.end()) {
                bool fileOk = false;
                std::string body = ReadFile(dir + "/" + file, fileOk);
                if (!fileOk) return r.Fail(path, "names a file that does not exist: " + file);
                auto t = std::make_unique<LevelTemplate>();
                // This error already names the template file and its field. It is returned as it
                // is, not through `r`, which would put index.json in its place.
                if (!ParseLevelTemplate(body, file, *t, error)) return false;
                // The pointer is taken before the move in the next line, which would leave `t`
                // null.
                found = byFile.emplace(file, t.get()).first;
                templates.push_back(std::move(t));
            }
            const LevelTemplate* t = found->second;
            // Tested for each mention and not once per file, because the same template may also
            // stand in a list that allows obstacles.
            if (name.find("WithoutObstacles") != std::string::npos && t->HasObstacles())
                return r.Fail(path, file + " has gates or chains, which this list must not have");
            if (name == "BossLevelTemplates" && !t->finishSpace)
                return r.Fail(path, file + " has no finishSpace, which a boss level needs");
            out.push_back(t);
        }
    }
    // Nothing in the library changes until the last entry has passed, so a failed load keeps the
    // earlier contents. The lists point into the templates, so the two have to be replaced
    // together.
    templates_ = std::move(templates);
    lists_ = std::move(lists);
    return true;
}

// An unknown name gives a shared empty list instead of an error; callers that pick an entry have
// to test for an empty result. The reference is good until the library is loaded again, replaced
// or destroyed.
const std::vector<const LevelTemplate*>& LevelLibrary::List(const std::string& listName) const {
    static const std::vector<const LevelTemplate*> empty;
    auto it = lists_.find(listName);
    return it == lists_.end() ? empty : it->second;
}

// Accepts the name with or without its extension, since `name` is the file name cut by Stem.
// Returns null if nothing matches; the template stays owned by the library.
const LevelTemplate* LevelLibrary::Find(const std::string& name) const {
    for (const auto& t : templates_)
        if (t->name == name || t->file == name) return t.get();
    return nullptr;
}

// Loads into a library of its own, so no world is touched. Returns 0 if every list loads and 2
// otherwise. Loading stops at the first error, so several mistakes take several runs to find.
int LevelLibrary::CheckTemplates(const std::string& dir) {
    LevelLibrary l;
    std::string error;
    if (l.LoadFrom(dir, &error)) return 0;
    engine::Log::Error("level templates: " + error);
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
}
