// Time, loops, callbacks and lifetime of single tweens and sequences.
#include "engine/tween/tween_core.h"

#include <algorithm>
#include <cmath>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/core/world.h"

namespace engine {
namespace {
// Frame times add up in float steps; a hair short of the end still counts as the end.
constexpr double kEndSlack = 1e-6;

float Mix(float a, float b, float k) { return a + (b - a) * k; }
Vec2 Mix(const Vec2& a, const Vec2& b, float k) { return a + (b - a) * k; }
Vec3 Mix(const Vec3& a, const Vec3& b, float k) { return a + (b - a) * k; }
Color Mix(const Color& a, const Color& b, float k) { return Color::Lerp(a, b, k); }
Quat Mix(const Quat& a, const Quat& b, float k) { return glm::slerp(a, b, k); }
int Mix(int a, int b, float k) {
    return static_cast<int>(std::lround(static_cast<double>(a) + (static_cast<double>(b) - a) * k));
}
} // namespace

// ---- TweenCore ----

TweenCore::LoopPos TweenCore::Locate(double u) const {
    const int64_t count = loops < 0 ? -1 : std::max(loops, 1);
    if (duration <= 0) return {0, 0, true, count >= 0};
    const double d = duration;
    if (count >= 0 && u >= d * static_cast<double>(count) - kEndSlack) {
        const int64_t last = count - 1;
        const bool fwd = !(loopType == LoopType::Yoyo && (last & 1));
        return {last, fwd ? d : 0.0, fwd, true};
    }
    int64_t index = static_cast<int64_t>(std::floor(u / d));
    if (index < 0) index = 0;
    double local = std::clamp(u - static_cast<double>(index) * d, 0.0, d);
    const bool fwd = !(loopType == LoopType::Yoyo && (index & 1));
    return {index, fwd ? local : d - local, fwd, false};
}

bool TweenCore::RunUpdate() {
    if (!onUpdate) return !dead;
    // Moved out while it runs: the callback may replace itself or grow containers.
    auto fn = std::move(onUpdate);
    onUpdate = nullptr;
    fn();
    if (!onUpdate) onUpdate = std::move(fn);
    return !dead;
}

void TweenCore::RunComplete() {
    if (completed) return;
    completed = true;
    if (!onComplete) return;
    auto fn = std::move(onComplete);
    onComplete = nullptr;
    fn();
}

bool TweenCore::TargetGone() const {
    if (!bound) return false;
    if (life.expired()) return true;
    if (node && node->DestroyPending()) return true;
    if (component && component->Destroyed()) return true;
    return false;
}

bool TweenCore::KillKey(const void* key) {
    if (dead || !bound || life.expired()) return false;
    if (key != static_cast<const void*>(node) && key != static_cast<const void*>(component)) return false;
    MarkDead();
    return true;
}

void TweenCore::Kill(bool complete) {
    if (dead || killing) return;
    if (complete && !completed && !Endless() && !TargetGone()) {
        // Jump to the end: remaining sequence callbacks run, then OnComplete, once.
        killing = true;
        elapsed = Span();
        SeekTo(elapsed);
        killing = false;
    }
    MarkDead();
}

// ---- ValueTween ----

template <typename T> void ValueTween<T>::SeekTo(double t) {
    if (dead) return;
    if (t < delay) {
        // Only a sequence seeks backwards: before the delay means at the start value.
        if (started) set_(from_);
        return;
    }
    if (!started) {
        started = true;
        from_ = get_();
    }
    const LoopPos p = Locate(t - delay);
    const float k = duration > 0 ? static_cast<float>(p.local / duration) : 1.0f;
    const float e = Evaluate(ease, k);
    // Exact ends: a lerp at 1 can miss the end value by a rounding step.
    set_(e == 1.0f ? to_ : e == 0.0f ? from_ : Mix(from_, to_, e));
    if (!RunUpdate()) return;
    if (p.done) RunComplete();
}

template class ValueTween<float>;
template class ValueTween<int>;
template class ValueTween<Vec2>;
template class ValueTween<Vec3>;
template class ValueTween<Color>;
template class ValueTween<Quat>;

// ---- ShakeCore ----

ShakeCore::ShakeCore(Node* n, float d, const Vec3& strength, int vibrato, float randomness, bool fadeOut)
    : target_(n), random_(&n->GetWorld().GetRandom()), strength_(strength), vibrato_(std::max(vibrato, 1)),
      randomness_(std::clamp(randomness, 0.0f, 180.0f)), fadeOut_(fadeOut) {
    duration = d;
}

void ShakeCore::Build() {
    // vibrato direction changes per second, and at least one swing out and back.
    const int segments = std::max(2, static_cast<int>(std::ceil(static_cast<float>(vibrato_) * duration - 1e-4f)));
    Random& rnd = *random_;
    points_.assign(static_cast<size_t>(segments) + 1, Vec3(0));
    const float z = rnd.Range(-1.0f, 1.0f);
    const float phi = rnd.Range(0.0f, 360.0f) * kDeg2Rad;
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    Vec3 dir(r * std::cos(phi), r * std::sin(phi), z);
    for (int i = 1; i < segments; ++i) {
        const float amp = fadeOut_ ? static_cast<float>(segments - i) / static_cast<float>(segments - 1) : 1.0f;
        points_[static_cast<size_t>(i)] = dir * strength_ * amp;
        // Swing to the other side, off by up to `randomness` degrees about a random axis
        // across the current direction.
        Vec3 other = std::fabs(dir.x) < 0.9f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
        Vec3 across = glm::normalize(glm::cross(dir, other));
        across = AngleAxis(rnd.Range(0.0f, 360.0f), dir) * across;
        dir = glm::normalize(AngleAxis(rnd.Range(-randomness_, randomness_), across) * -dir);
    }
}

void ShakeCore::SeekTo(double t) {
    if (dead) return;
    if (t < delay) {
        if (started) target_->SetLocalRotation(start_);
        return;
    }
    if (!started) {
        started = true;
        start_ = target_->LocalRotation();
        Build();
    }
    const LoopPos p = Locate(t - delay);
    const float k = duration > 0 ? Evaluate(ease, static_cast<float>(p.local / duration)) : 1.0f;
    const int segments = static_cast<int>(points_.size()) - 1;
    const float pos = std::clamp(k, 0.0f, 1.0f) * static_cast<float>(segments);
    const int i = std::min(static_cast<int>(pos), segments - 1);
    const Vec3 off = Mix(points_[static_cast<size_t>(i)], points_[static_cast<size_t>(i) + 1], pos - static_cast<float>(i));
    target_->SetLocalRotation(start_ * FromEuler(off));
    if (!RunUpdate()) return;
    if (p.done) RunComplete();
}

// ---- SequenceCore ----

bool SequenceCore::Add(double at, const std::shared_ptr<TweenCore>& t) {
    if (!t || t->dead || t->parent || t.get() == this) {
        Log::Error("tween sequence: step refused (empty, killed or already in a sequence)");
        return false;
    }
    for (TweenCore* p = this; p; p = p->parent)
        if (p == t.get()) {
            Log::Error("tween sequence: a sequence cannot contain itself");
            return false;
        }
    if (t->Endless()) {
        Log::Warning("tween sequence: an endless step plays one loop");
        t->loops = 1;
    }
    t->parent = this;
    t->paused = false;
    at = std::max(0.0, at);
    Insert({t, nullptr, at, -1});
    end_ = std::max(end_, at + t->Span());
    lastStart_ = at;
    duration = static_cast<float>(end_);
    return true;
}

void SequenceCore::AddCallback(double at, std::function<void()> fn) {
    at = std::max(0.0, at);
    Insert({nullptr, std::move(fn), at, -1});
    end_ = std::max(end_, at);
    lastStart_ = at;
    duration = static_cast<float>(end_);
}

void SequenceCore::Insert(Step step) {
    // Never reorder under a running pass: the steps' indices must stay put until it ends.
    if (driving_) {
        incoming_.push_back(std::move(step));
        return;
    }
    auto pos = std::upper_bound(steps_.begin(), steps_.end(), step.at,
                                [](double at, const Step& s) { return at < s.at; });
    steps_.insert(pos, std::move(step));
}

void SequenceCore::MergeIncoming() {
    std::vector<Step> in;
    in.swap(incoming_);
    for (auto& s : in) Insert(std::move(s));
}

void SequenceCore::AddInterval(float seconds) {
    lastStart_ = end_;
    end_ += std::max(0.0f, seconds);
    duration = static_cast<float>(end_);
}

void SequenceCore::Relength() {
    // Steps may have been given delays or loops after they were added; keep their starts.
    for (auto& s : steps_)
        if (s.tween) end_ = std::max(end_, s.at + s.tween->Span());
    duration = static_cast<float>(end_);
}

void SequenceCore::MarkDead() {
    dead = true;
    for (auto& s : steps_)
        if (s.tween) s.tween->MarkDead();
}

bool SequenceCore::KillKey(const void* key) {
    if (TweenCore::KillKey(key)) return true;
    bool any = false;
    for (size_t i = 0; i < steps_.size(); ++i) {
        TweenCore* t = steps_[i].tween.get();
        if (t && t->KillKey(key)) any = true;
    }
    return any;
}

void SequenceCore::DriveStep(size_t i, double s, bool forward) {
    Step& step = steps_[i];
    const double ct = s - step.at;
    if (!step.tween) {
        // Placed by adding float lengths: a hair early still counts as reached.
        const bool fire = forward && step.last < 0 && ct >= -kEndSlack;
        step.last = fire ? std::max(ct, 0.0) : ct;
        if (fire && step.callback) {
            // The callback may add steps (the vector moves) or replace nothing; run a moved-out copy.
            auto fn = std::move(step.callback);
            step.callback = nullptr;
            fn();
            if (!steps_[i].callback) steps_[i].callback = std::move(fn);
        }
        return;
    }
    TweenCore* t = step.tween.get();
    if (t->dead) return;
    if (t->TargetGone()) {
        t->MarkDead();
        return;
    }
    if (ct < -kEndSlack && !t->started) {
        step.last = ct;
        return;
    }
    const double c = std::clamp(ct, 0.0, t->Span());
    // A step that stays put is not re-applied, so a finished step does not fight a later
    // step on the same property.
    if (c == step.last) return;
    step.last = c;
    t->SeekTo(c);
}

void SequenceCore::Drive(double s, bool forward) {
    if (forward) {
        for (size_t i = 0; i < steps_.size() && !dead; ++i) DriveStep(i, s, true);
    } else {
        for (size_t i = steps_.size(); i-- > 0 && !dead;) DriveStep(i, s, false);
    }
}

void SequenceCore::Rewind() {
    // Back to the start of a restarted loop: later steps first, so the earliest step's start
    // value is the one left on a shared property; callbacks are armed again.
    for (size_t i = steps_.size(); i-- > 0 && !dead;) {
        Step& step = steps_[i];
        step.last = -1;
        TweenCore* t = step.tween.get();
        if (!t || !t->started || t->dead) continue;
        if (t->TargetGone()) t->MarkDead();
        else t->SeekTo(0);
    }
}

void SequenceCore::SeekTo(double t) {
    if (dead || (t < delay && !started)) return;
    if (!started) {
        started = true;
        Relength();
    }
    // A callback may re-enter (Kill(true) seeks to the end); only the outermost pass merges
    // the steps added meanwhile.
    const bool outer = !driving_;
    driving_ = true;
    Walk(t - delay);
    if (outer) {
        driving_ = false;
        if (!incoming_.empty()) MergeIncoming();
    }
}

void SequenceCore::Walk(double u) {
    if (u < 0) {
        // Only a parent sequence seeks back before the delay: everything at its start.
        loop_ = 0;
        Drive(0, false);
        return;
    }
    const LoopPos p = Locate(u);
    // Walk through every loop end this jump passes, so callbacks and steps of skipped loops
    // still happen in order.
    while (loop_ < p.index && !dead) {
        const bool fwd = !(loopType == LoopType::Yoyo && (loop_ & 1));
        Drive(fwd ? end_ : 0.0, fwd);
        ++loop_;
        if (loopType == LoopType::Restart) Rewind();
    }
    if (dead) return;
    loop_ = p.index;
    Drive(p.local, p.forward);
    if (dead) return;
    if (!RunUpdate()) return;
    if (p.done) RunComplete();
}

} // namespace engine
