// Level builder: one level template becomes the level's node tree under DynamicObjects.
#include "game/level/level_builder.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_frame.h"
#include "engine/render/mesh.h"
#include "engine/render/render_components.h"
#include "game/balls/bucket.h"
#include "game/balls/counter_bg.h"
#include "game/balls/rotate_controller.h"
#include "game/level/level.h"
#include "game/level/level_pieces.h"
#include "game/level/material_manager.h"

namespace {
using engine::MaterialPtr;
using engine::Node;
using engine::Vec2;
using engine::Vec3;
using engine::World;

// Labels sit just in front of the piece they name (the camera is on the negative z side).
constexpr float kPieceDepth = PieceBuild::kDepth;
// The boxes built by BoxVisual are centred on their node, so the front face lies at half the depth
// towards the camera. The extra 0.02 keeps the text off that face.
constexpr float kLabelZ = -kPieceDepth * 0.5f - 0.02f;
// World units the stand's picture reaches below its collider.
constexpr float kStandReachesDown = 20.0f;

// A world's materials provider.
struct MaterialSource {
    // Empty means that no provider is set; CurrentMaterials then turns to the world's
    // MaterialManager.
    std::function<LevelMaterials()> provide;
};

// Picks one source, in this order: the provider set for this world, its MaterialManager, the
// neutral set. The result is a copy whose empty slots are then filled one by one, so a provider
// may supply only some of the materials.
LevelMaterials CurrentMaterials(World& world) {
    LevelMaterials m = NeutralLevelMaterials();
    const MaterialSource* source = world.Context().Find<MaterialSource>();
    if (source && source->provide)
        m = source->provide();
    else if (MaterialManager* mm = MaterialManager::instance(world))
        m = mm->ForLevelBuild();
    const LevelMaterials& n = NeutralLevelMaterials();
    // A provider may leave slots empty: those stay neutral.
    if (!m.mazeFront) m.mazeFront = n.mazeFront;
    if (!m.mazeSide) m.mazeSide = n.mazeSide;
    if (!m.mazeCap) m.mazeCap = n.mazeCap;
    if (!m.bucket) m.bucket = n.bucket;
    if (!m.stand) m.stand = n.stand;
    if (!m.chain) m.chain = n.chain;
    // Has to come before the wrapper below, which calls this function without a test; calling an
    // empty std::function throws.
    if (!m.byValue) m.byValue = n.byValue;
    // The check has to be made per value, because a provider can know some values and return null
    // for others. The captures are copied before the assignment, so `provided` is the old function
    // and not the wrapper itself, and the result stays usable after `m` is returned.
    m.byValue = [provided = m.byValue, neutral = n.byValue](int value) {
        MaterialPtr p = provided(value);
        return p ? p : neutral(value);
    };
    return m;
}

// One 1x1x1 mesh serves the box visuals; BoxVisual gives each its size through the node's scale,
// so no mesh is made per piece.
const std::shared_ptr<engine::Mesh>& UnitBox() {
    static const std::shared_ptr<engine::Mesh> box = engine::Mesh::Box({1, 1, 1});
    return box;
}

// `p` and `z` are in the parent's coordinates and `angle` turns the node about z.
Node* Place(World& w, const std::string& name, Node* parent, Vec2 p, float angle = 0, float z = 0) {
    Node* n = w.CreateNode(name, parent);
    n->SetLocalPosition({p.x, p.y, z});
    if (angle != 0) n->SetLocalEuler({0, 0, angle});
    return n;
}

// The scale goes on a child node of its own. On `parent` it would also stretch the collider and
// the label that hang there.
engine::MeshRenderer* BoxVisual(World& w, Node* parent, Vec2 size, float depth, MaterialPtr m, Vec2 offset = {0, 0}) {
    Node* v = Place(w, "Visual", parent, offset);
    v->SetLocalScale({size.x, size.y, depth});
    return v->AddComponent<engine::MeshRenderer>(UnitBox(), std::move(m));
}

engine::WorldText* Label(World& w, Node* parent, const std::string& text, float size, Vec2 offset = {0, 0}) {
    Node* n = Place(w, "Text", parent, offset, 0, kLabelZ);
    auto* t = n->AddComponent<engine::WorldText>();
    t->SetText(text);
    t->SetSize(size);
    t->SetOutline({0.1f, 0.1f, 0.15f, 1}, 4);
    return t;
}

// The box is centred on `p`. As a trigger it reports what enters it but does not block it.
Node* Trigger(World& w, const std::string& name, const char* tag, Node* parent, Vec2 p, Vec2 size, float angle = 0) {
    Node* n = Place(w, name, parent, p, angle);
    n->SetTag(tag);
    n->AddComponent<engine::BoxCollider>(size)->SetTrigger(true);
    return n;
}

// The wall's node stays at the maze's origin, because the points of the shape are already in maze
// coordinates. Picture and colliders are derived separately from the same shape, so one can exist
// without the other.
void BuildWall(World& w, Node* maze, const WallShape& shape, size_t index, float depth, const LevelMaterials& m,
               LevelLayout& layout) {
    Node* n = w.CreateNode("Wall " + std::to_string(index), maze);
    std::vector<Vec2> outline = WallOutline(shape);
    // With no mesh the wall is only invisible: the warning is logged and the colliders below are
    // still made.
    if (auto mesh = engine::Mesh::Extrude(outline, depth)) {
        auto* r = n->AddComponent<engine::MeshRenderer>(mesh, m.mazeFront);
        r->SetSharedMaterial(1, m.mazeSide);
        r->SetSharedMaterial(2, m.mazeCap);
        layout.mazeRenderers.push_back(r);
    } else {
        engine::Log::Warning("level builder: wall ", index, " could not be triangulated");
    }
    auto pieces = WallConvexPieces(shape);
    // A shape that splits into no convex pieces still has to stop balls, so its outline becomes a
    // chain of edges instead.
    if (pieces.empty()) {
        n->AddComponent<engine::EdgeChainCollider>(outline, true);
        return;
    }
    // A polygon collider is convex, so a bent wall needs several of them on the same node.
    for (auto& p : pieces) n->AddComponent<engine::PolygonCollider>(std::move(p));
}

void BuildMaze(World& w, Node* root, const LevelTemplate& t, const LevelMaterials& m, LevelLayout& layout) {
    // The node stands at the pivot, so turning it turns the walls about that point, and wall
    // coordinates count from the pivot.
    Node* maze = Place(w, "Maze", root, t.maze.pivot);
    layout.maze = maze;
    // The balls inside are solved in the maze's own coordinates: a fast spin costs what a still
    // maze does.
    maze->AddComponent<engine::PhysicsFrame>();
    for (size_t i = 0; i < t.maze.walls.size(); ++i) BuildWall(w, maze, t.maze.walls[i], i, t.maze.depth, m, layout);
    // The circle is centred on the pivot, so the area it covers stays the same however the maze is
    // turned.
    Node* space = Place(w, "MazeSpace", maze, {0, 0});
    space->SetTag(level_tags::kMazeSpace);
    space->AddComponent<engine::CircleCollider>(t.maze.spaceRadius)->SetTrigger(true);
    layout.mazeSpace = space;
    auto* c = maze->AddComponent<RotateController>();
    c->Target = maze;
    // The loader writes 0 for "world" and 1 for "self".
    c->Space = t.maze.controller.Space;
    c->Axis = t.maze.controller.Axis;
    c->ScaleByTime = t.maze.controller.ScaleByTime;
    layout.controller = c;
}

// Trigger and visual get the same box, so a ball touches a piece where the player sees it. Value,
// UnlockNumber, the movement fields and the label keep their defaults here; the caller sets them
// through the returned pointer.
LevelPiece* Piece(World& w, Node* root, const std::string& name, const char* tag, const PlacedBox& box,
                  LevelPiece::Kind kind, MaterialPtr material) {
    Node* n = Trigger(w, name, tag, root, box.position, box.size, box.angle);
    auto* p = n->AddComponent<LevelPiece>();
    p->kind = kind;
    p->trigger = n;
    p->visual = BoxVisual(w, n, box.size, kPieceDepth, std::move(material));
    return p;
}

void BuildPieces(World& w, Node* root, const LevelTemplate& t, const LevelMaterials& m, LevelLayout& layout) {
    // The balls of this world meet the game's pieces through the world's table.
    UseBuiltinPieces(w);
    const PieceBuild b{w, root, m, layout};
    // The table decides which pieces exist: each type counts its own entries in the template and
    // builds them one at a time, so this loop knows no piece by name.
    for (const PieceType* p : BuiltinPieces().Lists())
        for (size_t i = 0; i < p->count(t); ++i) p->build(b, t, i);
    // Both volumes below are optional. Without them the layout's pointers stay null, and users of
    // the layout have to test for that.
    if (t.finishSpace)
        layout.finishSpace = Trigger(w, "FinishSpace", level_tags::kFinishSpace, root, t.finishSpace->position,
                                     t.finishSpace->size, t.finishSpace->angle);
    if (t.outOfPlay)
        layout.outOfPlay = Trigger(w, "OutOfPlay", level_tags::kOutOfPlay, root, t.outOfPlay->position,
                                   t.outOfPlay->size, t.outOfPlay->angle);
}

// The bucket's origin is the middle of its underside: the body spans -hw to hw across and 0 to h
// upwards. Size {4, 3} with wall 0.2 puts the left wall between x = -2 and -1.8.
void BuildBucket(World& w, Node* root, const LevelTemplate& t, const LevelMaterials& m, LevelLayout& layout) {
    const BucketTemplate& b = t.bucket;
    float hw = b.size.x * 0.5f, h = b.size.y, wall = b.wall;
    Node* bucket = Place(w, "Bucket", root, b.position);
    bucket->SetTag(level_tags::kBucketShake);
    // The side walls' tops slope down into the bucket at 45 degrees from their outer edge: a
    // flat top could hold a ball balanced on it, neither in the bucket nor lost.
    const float lip = std::min(wall, h - wall);
    // The outer edge ends at h and the inner one `lip` lower: h 3 and wall 0.2 give 3 and 2.8. The
    // cap on `lip` matters for shallow buckets: h 0.5 and wall 0.4 give 0.1, so the inner edge
    // ends at 0.4, level with the floor's top, and not below it.
    const std::vector<Vec2> sides[] = {
        {{-hw, 0}, {-hw + wall, 0}, {-hw + wall, h - lip}, {-hw, h}},
        {{hw - wall, 0}, {hw, 0}, {hw, h}, {hw - wall, h - lip}},
    };
    for (const std::vector<Vec2>& side : sides) {
        bucket->AddComponent<engine::PolygonCollider>(side);
        Node* v = w.CreateNode("Visual", bucket);
        if (auto mesh = engine::Mesh::Extrude(side, 0.8f)) {
            auto* r = v->AddComponent<engine::MeshRenderer>(mesh, m.bucket);
            r->SetSharedMaterial(1, m.bucket);
            r->SetSharedMaterial(2, m.bucket);
        }
    }
    // The floor runs the full width under both side walls, leaving no gap at the corners. Half a
    // wall of offset puts its underside at y = 0.
    const Vec2 floorSize{b.size.x, wall}, floorOffset{0, wall * 0.5f};
    bucket->AddComponent<engine::BoxCollider>(floorSize)->SetOffset(floorOffset);
    BoxVisual(w, bucket, floorSize, 0.8f, m.bucket, floorOffset);
    // The room inside the walls and above the floor: size {4, 3} with wall 0.2 gives 3.6 by 2.8,
    // centred at y = 1.6.
    Vec2 inner{b.size.x - 2 * wall, h - wall};
    Vec2 innerCentre{0, wall + inner.y * 0.5f};
    layout.fillTrigger = Trigger(w, "FillTrigger", level_tags::kBucketFill, bucket, innerCentre, inner);
    layout.bucketDestroyTrigger =
        Trigger(w, "DestroyTrigger", level_tags::kBucketDestroy, bucket, innerCentre, inner);
    // Both triggers cover the same room, so this one starts switched off; a ball that lands then
    // meets only the fill trigger.
    layout.bucketDestroyTrigger->SetActive(false);
    layout.bucket = bucket;
    AttachBucket(w, layout.bucket, layout.fillTrigger, layout.bucketDestroyTrigger);

    // A height of 0 means no stand. The layout's stand and standRenderer stay null, and FillLevel
    // hands that null on to the Level.
    if (b.standHeight > 0) {
        Node* stand = Place(w, "Stand", root, {b.position.x, b.position.y - b.standHeight * 0.5f});
        stand->AddComponent<engine::BoxCollider>(Vec2{b.standWidth, b.standHeight});
        // The picture goes on down past the bottom of any screen (a tall phone shows more below
        // the bucket than the template's height), so the bucket never stands on thin air.
        const float below = kStandReachesDown;
        // Only the picture is longer, not the collider. With standHeight 4 the picture is 24 tall
        // and moved down by 10, so its top still meets the bucket's underside.
        layout.standRenderer = BoxVisual(w, stand, {b.standWidth, b.standHeight + below}, 0.6f, m.stand, {0, -below * 0.5f});
        layout.stand = stand;
    }

    Node* counter = Place(w, "Counter", root, t.counter.position, 0, -0.45f);
    layout.counter = counter;
    layout.counterText = counter->AddComponent<engine::WorldText>();
    layout.counterText->SetText("0/" + std::to_string(t.CompleteAmount));
    layout.counterText->SetSize(t.counter.size);
    layout.counterText->SetOutline({0.1f, 0.1f, 0.15f, 1}, 4);
    // The plate behind the text, stretched to it (0.2 + 0.25 per character) by its CounterBG.
    Node* plate = Place(w, "CounterBG", counter, {0, 0}, 0, 0.02f);
    Node* body = w.CreateNode("Body", plate);
    auto* sprite = body->AddComponent<engine::SpriteRenderer>();
    sprite->shape = engine::SpriteShape::RoundedRect;
    sprite->faceCamera = false;
    sprite->color = {0.1f, 0.1f, 0.15f, 0.55f};
    // Text size 0.5 gives a body 1 wide and 0.65 high before the plate is stretched.
    sprite->size = {t.counter.size / 0.5f, t.counter.size * 1.3f};
    auto* bg = plate->AddComponent<CounterBG>();
    bg->Body = body;
    bg->ReadWidths();
    // "0/50" has 4 characters, which gives 0.2 + 0.25 * 4 = 1.2.
    bg->SetScaleX(0.2f + 0.25f * static_cast<float>(layout.counterText->Text().size()));
    layout.counterPlate = bg;
    layout.counterBG = plate;
}

// Copies finished pointers out of the layout, so it has to run after the maze, the pieces and the
// bucket are built.
void FillLevel(Level& l, const LevelTemplate& t, const LevelLayout& b) {
    l.BallsIn = b.ballsIn;
    l.BallsOut = b.ballsOut;
    l.Bucket = b.bucket;
    l.Counter = b.counterText;
    l.counterBG = b.counterPlate;
    l.Controller = b.controller;
    l.StartBallsAmount = t.StartBallsAmount;
    l.CompleteAmount = t.CompleteAmount;
    l.PerfectAmount = t.PerfectAmount;
    l.CamPosition = t.CamPosition;
    l.CamRotation = engine::FromEuler(t.CamRotation);
    l.Stand = b.standRenderer;
}
} // namespace

Node* PieceBuild::Place(const std::string& name, Node* parent, Vec2 at, float angle, float z) const {
    // The leading :: selects the free function above; without it the call would resolve to this
    // member.
    return ::Place(world, name, parent, at, angle, z);
}

Node* PieceBuild::Trigger(const std::string& name, const char* tag, Node* parent, Vec2 at, Vec2 size,
                          float angle) const {
    return ::Trigger(world, name, tag, parent, at, size, angle);
}

engine::MeshRenderer* PieceBuild::BoxVisual(Node* parent, Vec2 size, float depth, MaterialPtr m, Vec2 offset) const {
    return ::BoxVisual(world, parent, size, depth, std::move(m), offset);
}

engine::WorldText* PieceBuild::Label(Node* parent, const std::string& text, float size, Vec2 offset) const {
    return ::Label(world, parent, text, size, offset);
}

// Pieces hang directly under the level's root and not under the maze, so they do not turn with it.
LevelPiece* PieceBuild::Piece(const std::string& name, const char* tag, const PlacedBox& box, LevelPiece::Kind kind,
                              MaterialPtr material) const {
    return ::Piece(world, root, name, tag, box, kind, std::move(material));
}

const LevelMaterials& NeutralLevelMaterials() {
    // Made once, on first use. Copies of the struct hold the same material pointers, so levels
    // that fall back to a neutral material share it.
    static const LevelMaterials m = [] {
        LevelMaterials n;
        n.mazeFront = engine::MakeMaterial(engine::ShaderKind::Toon, {0.55f, 0.62f, 0.95f}, "MazeFront");
        n.mazeSide = engine::MakeMaterial(engine::ShaderKind::Toon, {0.36f, 0.40f, 0.75f}, "MazeSide");
        n.mazeCap = engine::MakeMaterial(engine::ShaderKind::Toon, {0.75f, 0.80f, 1.0f}, "MazeCap");
        n.bucket = engine::MakeMaterial(engine::ShaderKind::Toon, {0.92f, 0.92f, 0.96f}, "Bucket");
        n.stand = engine::MakeMaterial(engine::ShaderKind::Toon, {0.45f, 0.45f, 0.55f}, "Stand");
        n.chain = engine::MakeMaterial(engine::ShaderKind::Toon, {0.25f, 0.24f, 0.33f}, "Chain");
        auto gate = engine::MakeMaterial(engine::ShaderKind::Toon, {0.95f, 0.30f, 0.30f}, "Gate");
        auto bar = engine::MakeMaterial(engine::ShaderKind::Toon, {0.30f, 0.85f, 0.45f}, "Multiplicator");
        n.byValue = [gate, bar](int value) { return value < 0 ? gate : bar; };
        return n;
    }();
    return m;
}

// The source is read only while a level is being built, so levels that already stand keep their
// materials.
void SetLevelMaterialSource(World& world, std::function<LevelMaterials()> source) {
    world.Context().Get<MaterialSource>().provide = std::move(source);
}

Level* BuildLevelFromTemplate(World& w, const LevelTemplate& t, Node* dynamicObjects) {
    // Asked once per level, so the maze, the pieces and the bucket draw on the same set.
    LevelMaterials m = CurrentMaterials(w);
    Node* root = w.CreateNode(t.name.empty() ? std::string("Level") : t.name, dynamicObjects);
    root->SetLocalPosition(t.position);
    root->SetLocalEuler(t.rotation);
    auto* layout = root->AddComponent<LevelLayout>();
    // Only the address is kept: the template must outlive the level built from it.
    layout->source = &t;
    layout->ballsIn = w.CreateNode("BallsIn", root);
    layout->ballsOut = w.CreateNode("BallsOut", root);
    BuildMaze(w, root, t, m, *layout);
    BuildPieces(w, root, t, m, *layout);
    BuildBucket(w, root, t, m, *layout);
    auto* level = root->AddComponent<Level>();
    layout->level = level;
    FillLevel(*level, t, *layout);
    return level;
}
