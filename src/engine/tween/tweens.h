// The game's entry point to tweens: shorthands for node properties (bound to the node, so a
// destroyed node drops its tweens) and generic property tweens, on the manager of the world given.
#pragma once
#include "engine/core/math.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_manager.h"

namespace engine {

class Node;

enum class RotateMode {
    Shortest,        // turns to the target rotation the short way
    FullDifference,  // interpolates the Euler angles themselves: 180 -> 360 is half a turn
};

enum class Space { World, Local };

namespace tween {

// Position (world or local), all axes or one (axis 0 = x, 1 = y, 2 = z).
Tween Move(Node* node, const Vec3& to, float duration);
Tween LocalMove(Node* node, const Vec3& to, float duration);
Tween MoveAxis(Node* node, int axis, float to, float duration, Space space = Space::World);
// Local scale: to a vector, to one value on every axis, or one axis.
Tween Scale(Node* node, const Vec3& to, float duration);
Tween Scale(Node* node, float to, float duration);
Tween ScaleAxis(Node* node, int axis, float to, float duration);
// Rotation to Euler angles (degrees).
Tween Rotate(Node* node, const Vec3& euler, float duration, RotateMode mode = RotateMode::Shortest,
             Space space = Space::World);
// Shakes the local rotation: strength in degrees per axis, `vibrato` swings per second,
// each swing off the opposite direction by up to `randomness` degrees, amplitude fading to 0
// with fadeOut. Ends exactly at the start rotation. Draws from the node's world's generator.
Tween ShakeRotation(Node* node, float duration, const Vec3& strength, int vibrato = 10, float randomness = 90,
                    bool fadeOut = true);
Tween ShakeRotation(Node* node, float duration, float strength, int vibrato = 10, float randomness = 90,
                    bool fadeOut = true);

// Any property given as getter and setter (colours, anchored positions, fill amounts...), on the
// tweens of the given world.
template <typename G, typename S>
Tween To(World& world, G&& get, S&& set, const std::decay_t<std::invoke_result_t<G&>>& end, float duration) {
    return TweenManager::Of(world).To(std::forward<G>(get), std::forward<S>(set), end, duration);
}
Sequence NewSequence(World& world);
void KillAll(World& world);
int Kill(const Node* target);

} // namespace tween
} // namespace engine
