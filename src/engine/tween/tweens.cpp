// Node shorthands: property tweens on transforms, bound to the node's lifetime.
#include "engine/tween/tweens.h"

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/tween/tween_core.h"

namespace engine::tween {
namespace {
// A null node is logged here and yields null, which the shorthands turn into an empty Tween. For a
// valid node the manager of its world is returned, added to that world if this is the first tween
// there.
TweenManager* ManagerOf(Node* n) {
    if (!n) {
        Log::Error("tween: no node");
        return nullptr;
    }
    return &TweenManager::Of(n->GetWorld());
}

// Guards the [axis] indexing inside the getters and setters, which run later on every step and do
// no range check of their own.
bool ValidAxis(int axis) {
    if (axis >= 0 && axis <= 2) return true;
    Log::Error("tween: axis ", axis, " is not 0, 1 or 2");
    return false;
}
} // namespace

// The lambdas hold a raw node pointer, so SetTarget matters: the manager and sequences test the
// bound target before each seek and drop the tween once the node is gone. The getter first runs
// when the tween starts, after any delay, not here.
Tween Move(Node* n, const Vec3& to, float d) {
    auto* m = ManagerOf(n);
    if (!m) return {};
    return m->To([n] { return n->Position(); }, [n](const Vec3& v) { n->SetPosition(v); }, to, d).SetTarget(n);
}

Tween LocalMove(Node* n, const Vec3& to, float d) {
    auto* m = ManagerOf(n);
    if (!m) return {};
    return m->To([n] { return n->LocalPosition(); }, [n](const Vec3& v) { n->SetLocalPosition(v); }, to, d)
        .SetTarget(n);
}

Tween MoveAxis(Node* n, int axis, float to, float d, Space space) {
    auto* m = ManagerOf(n);
    // The null test comes first, so a missing node logs one error and the axis is not looked at.
    if (!m || !ValidAxis(axis)) return {};
    if (space == Space::World)
        return m->To([n, axis] { return n->Position()[axis]; },
                     [n, axis](float v) {
                         // Reads the whole position afresh on each step and replaces one
                         // component, so tweens on different axes of the same node can run
                         // together.
                         Vec3 p = n->Position();
                         p[axis] = v;
                         n->SetPosition(p);
                     },
                     to, d)
            .SetTarget(n);
    return m->To([n, axis] { return n->LocalPosition()[axis]; },
                 [n, axis](float v) {
                     Vec3 p = n->LocalPosition();
                     p[axis] = v;
                     n->SetLocalPosition(p);
                 },
                 to, d)
        .SetTarget(n);
}

Tween Scale(Node* n, const Vec3& to, float d) {
    auto* m = ManagerOf(n);
    if (!m) return {};
    return m->To([n] { return n->LocalScale(); }, [n](const Vec3& v) { n->SetLocalScale(v); }, to, d).SetTarget(n);
}

Tween Scale(Node* n, float to, float d) { return Scale(n, Vec3(to), d); }

Tween ScaleAxis(Node* n, int axis, float to, float d) {
    auto* m = ManagerOf(n);
    if (!m || !ValidAxis(axis)) return {};
    return m->To([n, axis] { return n->LocalScale()[axis]; },
                 [n, axis](float v) {
                     Vec3 s = n->LocalScale();
                     s[axis] = v;
                     n->SetLocalScale(s);
                 },
                 to, d)
        .SetTarget(n);
}

Tween Rotate(Node* n, const Vec3& euler, float d, RotateMode mode, Space space) {
    auto* m = ManagerOf(n);
    if (!m) return {};
    const bool world = space == Space::World;
    // Shortest slerps quaternions: from 350 to 10 degrees about one axis it turns 20 degrees
    // through 0. The Euler path below interpolates the numbers instead and goes 340 degrees back
    // down.
    if (mode == RotateMode::Shortest)
        return m->To([n, world] { return world ? n->Rotation() : n->LocalRotation(); },
                     [n, world](const Quat& q) { world ? n->SetRotation(q) : n->SetLocalRotation(q); },
                     FromEuler(euler), d)
            .SetTarget(n);
    // The angles read back now (each in [0, 360)) are the start; the target is taken as given.
    return m->To([n, world] { return world ? n->Euler() : n->LocalEuler(); },
                 [n, world](const Vec3& e) { world ? n->SetEuler(e) : n->SetLocalEuler(e); }, euler, d)
        .SetTarget(n);
}

Tween ShakeRotation(Node* n, float d, const Vec3& strength, int vibrato, float randomness, bool fadeOut) {
    auto* m = ManagerOf(n);
    if (!m) return {};
    // Add skips the duration check in MakeValue, so it is repeated here. A zero duration lands on
    // the last waypoint at the first seek, leaving the start rotation.
    return m->Add(std::make_shared<ShakeCore>(n, d > 0 ? d : 0, strength, vibrato, randomness, fadeOut)).SetTarget(n);
}

Tween ShakeRotation(Node* n, float d, float strength, int vibrato, float randomness, bool fadeOut) {
    return ShakeRotation(n, d, Vec3(strength), vibrato, randomness, fadeOut);
}

Sequence NewSequence(World& world) { return TweenManager::Of(world).NewSequence(); }

// No OnComplete runs; the dead tweens stay in the manager's list until its next Advance removes
// them.
void KillAll(World& world) { TweenManager::Of(world).KillAll(); }

int Kill(const Node* target) {
    // A sequence with several steps bound to the node counts once.
    return target ? TweenManager::Of(target->GetWorld()).Kill(target) : 0;
}

} // namespace engine::tween
