// Drives free-running tweens: one pass per frame, safe against callbacks that kill or start
// tweens (nothing is erased while the pass runs; ended tweens are compacted out after it).
#include "engine/tween/tween_manager.h"

#include "engine/core/check.h"

#include "engine/core/log.h"
#include "engine/tween/tween_core.h"

namespace engine {

TweenManager::TweenManager() {
    active_.reserve(256);
    graveyard_.reserve(64);
}

TweenManager::~TweenManager() {
    // Handles may outlive the world: leave them pointing at dead tweens, not at this manager.
    for (auto& t : active_)
        if (t) {
            t->manager = nullptr;
            t->MarkDead();
        }
}

TweenManager& TweenManager::Of(World& world) {
    if (auto* m = world.GetSystem<TweenManager>()) return *m;
    return *world.AddSystem<TweenManager>();
}

template <typename T>
Tween TweenManager::MakeValue(std::function<T()> get, std::function<void(const T&)> set, const T& end, float duration) {
    if (!get || !set) {
        Log::Error("tween: a property tween needs a getter and a setter");
        return {};
    }
    return Add(std::make_shared<ValueTween<T>>(std::move(get), std::move(set), end, duration > 0 ? duration : 0));
}

template Tween TweenManager::MakeValue<float>(std::function<float()>, std::function<void(const float&)>, const float&, float);
template Tween TweenManager::MakeValue<int>(std::function<int()>, std::function<void(const int&)>, const int&, float);
template Tween TweenManager::MakeValue<Vec2>(std::function<Vec2()>, std::function<void(const Vec2&)>, const Vec2&, float);
template Tween TweenManager::MakeValue<Vec3>(std::function<Vec3()>, std::function<void(const Vec3&)>, const Vec3&, float);
template Tween TweenManager::MakeValue<Color>(std::function<Color()>, std::function<void(const Color&)>, const Color&, float);
template Tween TweenManager::MakeValue<Quat>(std::function<Quat()>, std::function<void(const Quat&)>, const Quat&, float);

Sequence TweenManager::NewSequence() { return Sequence(Add(std::make_shared<SequenceCore>()).Core()); }

Tween TweenManager::Add(std::shared_ptr<TweenCore> core) {
    ENGINE_CHECK(core, "a tween without its state was added");
    core->manager = this;
    active_.push_back(core);
    return Tween(std::move(core));
}

void TweenManager::Advance(float dt) {
    const size_t count = active_.size();  // tweens added by callbacks wait for the next frame
    size_t keep = 0;
    for (size_t i = 0; i < count; ++i) {
        // The object stays owned by active_[i] for the whole pass, so this pointer survives
        // callbacks that add tweens (and move the vector's storage).
        TweenCore* t = active_[i].get();
        if (t && !t->dead && !t->parent && !t->paused) {
            if (t->TargetGone()) {
                t->MarkDead();
            } else {
                t->elapsed += dt;
                t->SeekTo(t->elapsed);
            }
        }
        if (t && !t->dead && !t->completed && !t->parent) {
            if (keep != i) active_[keep] = std::move(active_[i]);
            ++keep;
        } else if (t) {
            if (!t->parent) t->manager = nullptr;
            graveyard_.push_back(std::move(active_[i]));
        }
    }
    active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(keep), active_.begin() + static_cast<std::ptrdiff_t>(count));
    // Ended tweens are freed last: their captured state may hold handles of other tweens.
    std::vector<std::shared_ptr<TweenCore>> ended;
    ended.swap(graveyard_);
    ended.clear();
    if (graveyard_.empty()) graveyard_.swap(ended);
}

void TweenManager::KillAll() {
    for (size_t i = 0; i < active_.size(); ++i)
        if (TweenCore* t = active_[i].get()) t->MarkDead();
}

int TweenManager::Kill(const void* target) {
    if (!target) return 0;
    int n = 0;
    for (size_t i = 0; i < active_.size(); ++i) {
        TweenCore* t = active_[i].get();
        if (t && !t->dead && !t->parent && t->KillKey(target)) ++n;
    }
    return n;
}

size_t TweenManager::ActiveCount() const {
    size_t n = 0;
    for (const auto& t : active_)
        if (t && !t->dead && !t->completed && !t->parent && !t->TargetGone()) ++n;
    return n;
}

} // namespace engine
