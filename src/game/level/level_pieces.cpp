// The table of a level's pieces: what a ball does with each tag, and how the template lists are
// read and built.
#include "game/level/level_pieces.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/render_components.h"
#include "game/balls/ball.h"
#include "game/balls/bucket.h"
#include "game/balls/chain.h"
#include "game/balls/divide_gate.h"
#include "game/balls/multiplicator.h"
#include "game/balls/sub_gate.h"
#include "game/level/level.h"

namespace {
using engine::Node;

// The piece's component sits on the volume or on a node above it.
template <typename T>
T* PieceOf(Node& n) {
    if (T* t = n.GetComponent<T>()) return t;
    return n.GetComponentInParent<T>();
}

template <typename T, std::vector<T> LevelTemplate::*List>
size_t CountOf(const LevelTemplate& t) {
    return (t.*List).size();
}

std::string Num(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// --- Multiplicator: a bar that copies every ball crossing it once.
bool ReadMultiplicator(PieceFields& f, LevelTemplate& t) {
    MultiplicatorTemplate m;
    if (!f.Box(m.box, {"Value", "label", "isMoveX", "MoveTime", "moveRange"}, {"Value"})) return false;
    if (!f.Int("Value", m.Value, 1, 20) || !f.String("label", m.label) || !f.Bool("isMoveX", m.isMoveX) ||
        !f.Float("MoveTime", m.MoveTime, 0.1f, 30) || !f.Float("moveRange", m.moveRange, 0.1f, 10))
        return false;
    if (m.label.empty()) m.label = "x" + std::to_string(m.Value + 1);
    t.multiplicators.push_back(m);
    return true;
}

bool CheckMultiplicators(PieceFields& f, const LevelTemplate& t) {
    // Every ball may cross every bar once, and its copies keep the bars it crossed.
    double worst = t.StartBallsAmount;
    for (const MultiplicatorTemplate& m : t.multiplicators) worst *= m.Value + 1;
    if (worst > double(kMaxBallsInPlay) * kWorstCaseFactor)
        return f.Fail("could make up to " + Num(float(worst)) + " balls from " + std::to_string(t.StartBallsAmount) +
                      " (start balls times every bar's copies); at most " +
                      std::to_string(kMaxBallsInPlay * kWorstCaseFactor) + " is allowed, and " +
                      std::to_string(kMaxBallsInPlay) + " are ever alive at once");
    return true;
}

void BuildMultiplicator(const PieceBuild& b, const LevelTemplate& t, size_t i) {
    const auto& mt = t.multiplicators[i];
    auto* p = b.Piece("Multiplicator " + std::to_string(i), level_tags::kMultiplicator, mt.box,
                      LevelPiece::Kind::Multiplicator, b.materials.byValue(mt.Value));
    p->Value = mt.Value;
    p->isMoveX = mt.isMoveX;
    p->MoveTime = mt.MoveTime;
    p->moveRange = mt.moveRange;
    p->label = mt.label;
    p->text = b.Label(p->GetNode(), mt.label, std::min(0.45f, mt.box.size.y * 1.6f + 0.15f));
    AttachMultiplicator(b.world, *p);
    b.layout.multiplicators.push_back(p->GetNode());
}

// --- Divide gate: every second ball through it shrinks away.
bool ReadDivideGate(PieceFields& f, LevelTemplate& t) {
    DivideGateTemplate g;
    if (!f.Box(g.box, {"label"}) || !f.String("label", g.label)) return false;
    t.divideGates.push_back(g);
    return true;
}

void BuildDivideGate(const PieceBuild& b, const LevelTemplate& t, size_t i) {
    const auto& g = t.divideGates[i];
    auto* p = b.Piece("DivideGate " + std::to_string(i), level_tags::kDivideGate, g.box, LevelPiece::Kind::DivideGate,
                      b.materials.byValue(-1));
    p->label = g.label;
    p->text = b.Label(p->GetNode(), g.label, 0.4f);
    AttachDivideGate(b.world, *p);
    b.layout.divideGates.push_back(p->GetNode());
}

// --- Subtract gate: swallows Value balls, then hides.
bool ReadSubGate(PieceFields& f, LevelTemplate& t) {
    SubGateTemplate g;
    if (!f.Box(g.box, {"Value"}, {"Value"}) || !f.Int("Value", g.Value, 1, 999)) return false;
    t.subGates.push_back(g);
    return true;
}

void BuildSubGate(const PieceBuild& b, const LevelTemplate& t, size_t i) {
    const auto& g = t.subGates[i];
    auto* p = b.Piece("SubGate " + std::to_string(i), level_tags::kSubGate, g.box, LevelPiece::Kind::SubGate,
                      b.materials.byValue(-1));
    p->Value = g.Value;
    p->label = "-" + std::to_string(g.Value);
    p->text = b.Label(p->GetNode(), p->label, 0.4f);
    AttachSubGate(b.world, *p);
    b.layout.subGates.push_back(p->GetNode());
}

// --- Chain lock: solid links that open once enough balls rest on them. The balls do nothing
// here: the chain's own trigger counts them by their tag.
bool ReadChain(PieceFields& f, LevelTemplate& t) {
    ChainTemplate c;
    if (!f.Box(c.box, {"UnlockNumber", "triggerHeight"}, {"UnlockNumber"}) ||
        !f.Int("UnlockNumber", c.UnlockNumber, 1, 999) || !f.Float("triggerHeight", c.triggerHeight, 0.1f, 5))
        return false;
    t.chains.push_back(c);
    return true;
}

void BuildChain(const PieceBuild& b, const LevelTemplate& t, size_t i) {
    const auto& c = t.chains[i];
    // The links are solid: they hold the stream until the chain opens.
    Node* n = b.Place("Chain " + std::to_string(i), b.root, c.box.position, c.box.angle);
    n->SetTag(level_tags::kChain);
    n->AddComponent<engine::BoxCollider>(c.box.size);
    auto* p = n->AddComponent<LevelPiece>();
    p->kind = LevelPiece::Kind::Chain;
    p->UnlockNumber = c.UnlockNumber;
    p->label = "0/" + std::to_string(c.UnlockNumber);
    p->visual = b.BoxVisual(n, c.box.size, PieceBuild::kDepth * 0.6f, b.materials.chain);
    p->trigger = b.Trigger("ChainTrigger", level_tags::kChainTrigger, n,
                           {0, c.box.size.y * 0.5f + c.triggerHeight * 0.5f}, {c.box.size.x, c.triggerHeight});
    p->text = b.Label(n, p->label, 0.35f, {0, -c.box.size.y * 0.5f - 0.3f});
    AttachChain(b.world, *p);
    b.layout.chains.push_back(n);
}

// --- The ball's reactions to the volumes built with the maze, the bucket and the level.
void EnterMazeSpace(Ball& ball, Node& v) {
    ball.GetNode()->SetParent(&v, true);  // the ball turns with the maze
    ball.inMaze = true;
    ball.finalMaxSpeed = ball.MaxSpeed;
}

void LeaveMazeSpace(Ball& ball, Node&) {
    if (ball.level && ball.level->BallsOut) ball.GetNode()->SetParent(ball.level->BallsOut, true);
    ball.inMaze = false;
    ball.finalMaxSpeed = Ball::kOutOfMazeCap;
}

void LeaveOutOfPlay(Ball& ball, Node&) {
    // Out of play counts as lost, so the level can still end once every ball is gone.
    ball.Lose();
}

void EnterBucketFill(Ball& ball, Node&) {
    if (Bucket* b = ball.LevelBucket()) b->OnFill(ball.filledBefore);
    ball.inBucket = true;
}

void LeaveBucketFill(Ball& ball, Node&) {
    ball.filledBefore = true;
    ball.inBucket = false;
    if (Bucket* b = ball.LevelBucket()) b->OnOut();
}

void EnterBucketOverfill(Ball& ball, Node& v) {
    // The overfill volume lies over the fill volume, and Box2D may report it first: a ball
    // arriving there is counted as arrived before it goes, so it stays in the filled total.
    if (!ball.inBucket) EnterBucketFill(ball, v);
    ball.ReturnToPool();
}

void HitBucket(Ball& ball, Node&) {
    if (Bucket* b = ball.LevelBucket()) b->Shake();
}

void EnterSubGate(Ball& ball, Node& v) {
    if (SubGate* g = PieceOf<SubGate>(v)) g->Sub();
    ball.Lose();
}

void EnterDivideGate(Ball& ball, Node& v) {
    DivideGate* g = PieceOf<DivideGate>(v);
    // Each ball reaches a gate once; the gate removes every second one.
    if (!g || ball.IsIgnored(g->GetNode())) return;
    ball.AddIgnored(g->GetNode());
    g->Divide(&ball);
}

void EnterFinishSpace(Ball& ball, Node&) {
    ball.isFinishSpace = true;
    ball.inMaze = false;
    float vy = ball.rb ? ball.rb->Velocity().y : 0.0f;
    ball.finalMaxSpeed = vy > Ball::kFinishSpaceThreshold ? Ball::kOutOfMazeCap : -std::fabs(vy);
}

// The game's pieces. A volume has one tag, so one entry answers each event; the order is the
// order in which the ball tests its tags, entering (multiplicator, maze space, bucket fill,
// overfill, subtract gate, divide gate, finish space) and leaving (maze space, out of play, bucket
// fill), kept as the levels were made with: a new piece goes at the end unless it must be tested
// before one of these. The template lists are read and built in `listOrder`, apart from this order:
// the order the nodes are made in is the order of the physics bodies, which the play depends on.
std::vector<PieceType> BuiltinTypes() {
    return {
        {.tag = level_tags::kMultiplicator,
         .enter = [](Ball& ball, Node& v) { ball.Multiply(&v); },
         .list = "multiplicators", .listOrder = 0, .maxCount = 64,
         .count = CountOf<MultiplicatorTemplate, &LevelTemplate::multiplicators>,
         .read = ReadMultiplicator, .check = CheckMultiplicators, .build = BuildMultiplicator},
        {.tag = level_tags::kMazeSpace, .enter = EnterMazeSpace, .exit = LeaveMazeSpace},
        {.tag = level_tags::kOutOfPlay, .exit = LeaveOutOfPlay},
        {.tag = level_tags::kBucketFill, .enter = EnterBucketFill, .exit = LeaveBucketFill},
        {.tag = level_tags::kBucketDestroy, .enter = EnterBucketOverfill},
        {.tag = level_tags::kSubGate, .enter = EnterSubGate,
         .list = "subGates", .listOrder = 2, .maxCount = 32, .obstacle = true,
         .count = CountOf<SubGateTemplate, &LevelTemplate::subGates>, .read = ReadSubGate, .build = BuildSubGate},
        {.tag = level_tags::kDivideGate, .enter = EnterDivideGate,
         .list = "divideGates", .listOrder = 1, .maxCount = 32, .obstacle = true,
         .count = CountOf<DivideGateTemplate, &LevelTemplate::divideGates>, .read = ReadDivideGate,
         .build = BuildDivideGate},
        {.tag = level_tags::kFinishSpace, .enter = EnterFinishSpace},
        {.tag = level_tags::kBucketShake, .hit = HitBucket},
        {.tag = level_tags::kChain,
         .list = "chains", .listOrder = 3, .maxCount = 16, .obstacle = true,
         .count = CountOf<ChainTemplate, &LevelTemplate::chains>, .read = ReadChain, .build = BuildChain},
    };
}

} // namespace

const PieceRegistry& BuiltinPieces() {
    static const PieceRegistry builtin(BuiltinTypes());
    return builtin;
}

void UseBuiltinPieces(engine::World& world) { PieceRegistry::Of(world).PutFirst(BuiltinPieces()); }

bool LevelTemplate::HasObstacles() const {
    for (const PieceType* p : BuiltinPieces().Lists())
        if (p->obstacle && p->count(*this) > 0) return true;
    return false;
}
