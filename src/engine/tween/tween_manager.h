// The tween system: owns every free-running tween and sequence and advances them once per
// frame, after the timers (World::LateFrame).
//
// Timing: a tween made before or during a frame's updates and timers is first advanced by that
// frame's LateFrame with the full frame time, so a tween of d seconds made between frames ends
// after d seconds of frames. Tweens made inside tween callbacks (during LateFrame) start with the
// next frame.
#pragma once
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"

namespace engine {

template <typename T>
inline constexpr bool kTweenable = std::is_same_v<T, float> || std::is_same_v<T, int> || std::is_same_v<T, Vec2> ||
                                   std::is_same_v<T, Vec3> || std::is_same_v<T, Color> || std::is_same_v<T, Quat>;

class TweenManager : public System {
public:
    TweenManager();
    ~TweenManager() override;

    // The world's tween system, added to it when missing.
    static TweenManager& Of(World& world);

    void LateFrame(World&, float dt) override { Advance(dt); }
    // Moves every playing tween on by dt seconds.
    void Advance(float dt);

    // A tween of any property from its value at the start to `end` over `duration` seconds.
    // The value type is the getter's (float, int, Vec2, Vec3, Color or Quat; Quat turns the
    // shortest way).
    template <typename G, typename S>
    auto To(G&& get, S&& set, const std::decay_t<std::invoke_result_t<G&>>& end, float duration) {
        using T = std::decay_t<std::invoke_result_t<G&>>;
        static_assert(kTweenable<T>, "tweens handle float, int, Vec2, Vec3, Color and Quat");
        return MakeValue<T>(std::function<T()>(std::forward<G>(get)),
                            std::function<void(const T&)>(std::forward<S>(set)), end, duration);
    }
    template <typename T>
    Tween MakeValue(std::function<T()> get, std::function<void(const T&)> set, const T& end, float duration);
    Sequence NewSequence();
    // Hands a new tween object to the manager (the shorthands use it).
    Tween Add(std::shared_ptr<TweenCore> core);

    // Kills every tween and sequence without completing them. Timers are not touched.
    void KillAll();
    // Kills the tweens bound to this node or component (steps inside sequences included);
    // returns how many were killed.
    int Kill(const void* target);
    // Free-running tweens and sequences that are still alive.
    size_t ActiveCount() const;

private:
    std::vector<std::shared_ptr<TweenCore>> active_;
    std::vector<std::shared_ptr<TweenCore>> graveyard_;  // reused buffer for the ones that ended
};

extern template Tween TweenManager::MakeValue<float>(std::function<float()>, std::function<void(const float&)>, const float&, float);
extern template Tween TweenManager::MakeValue<int>(std::function<int()>, std::function<void(const int&)>, const int&, float);
extern template Tween TweenManager::MakeValue<Vec2>(std::function<Vec2()>, std::function<void(const Vec2&)>, const Vec2&, float);
extern template Tween TweenManager::MakeValue<Vec3>(std::function<Vec3()>, std::function<void(const Vec3&)>, const Vec3&, float);
extern template Tween TweenManager::MakeValue<Color>(std::function<Color()>, std::function<void(const Color&)>, const Color&, float);
extern template Tween TweenManager::MakeValue<Quat>(std::function<Quat()>, std::function<void(const Quat&)>, const Quat&, float);

} // namespace engine
