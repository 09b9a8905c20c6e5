// The objects behind Tween and Sequence handles (private to the tween library).
//
// Every tween is a pure function of its own time: SeekTo(t) puts the property where it belongs
// at t. So the manager drives a free tween with its accumulated time, and a sequence drives its
// steps with times cut out of its own timeline, forwards or (yoyo) backwards.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/tween/tween.h"

namespace engine {

class Random;

class TweenManager;
class SequenceCore;

class TweenCore {
public:
    virtual ~TweenCore() = default;

    // Sets the state at time t (seconds, own delay included): reads the start value on the
    // first call past the delay, applies the value, runs OnUpdate and (once) OnComplete.
    virtual void SeekTo(double t) = 0;
    virtual bool IsSequence() const { return false; }
    // Marks this (and, for a sequence, every step) dead without touching the property.
    virtual void MarkDead() { dead = true; }
    // Kills this and nested steps bound to key; true when anything was killed.
    virtual bool KillKey(const void* key);

    void Kill(bool complete);
    bool TargetGone() const;
    bool Endless() const { return loops < 0; }
    // Delay plus every loop; an endless tween counts one loop (how a sequence places it).
    double Span() const { return delay + static_cast<double>(duration) * (loops < 0 ? 1 : loops); }

    float duration = 0;
    float delay = 0;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    Ease ease = kDefaultEase;
    std::function<void()> onComplete;
    std::function<void()> onUpdate;

    // Lifetime binding.
    std::weak_ptr<void> life;
    const Node* node = nullptr;
    const Component* component = nullptr;
    bool bound = false;

    TweenManager* manager = nullptr;  // set while the manager drives it
    SequenceCore* parent = nullptr;   // set once a sequence owns it
    double elapsed = 0;               // time driven by the manager
    bool started = false;
    bool completed = false;
    bool dead = false;
    bool paused = false;
    bool killing = false;

protected:
    struct LoopPos {
        int64_t index;
        double local;  // time inside the loop, already turned around for backward yoyo loops
        bool forward;
        bool done;
    };
    // Where u seconds after the delay fall in the loops.
    LoopPos Locate(double u) const;
    // Runs OnUpdate; false when it killed this tween.
    bool RunUpdate();
    // Marks the completion and runs OnComplete once (endless tweens never get here).
    void RunComplete();
};

// A tween of one property between the start value (read when it starts) and a fixed end.
template <typename T> class ValueTween : public TweenCore {
public:
    using Getter = std::function<T()>;
    using Setter = std::function<void(const T&)>;
    ValueTween(Getter g, Setter s, const T& end, float d) : get_(std::move(g)), set_(std::move(s)), to_(end) {
        duration = d;
    }
    void SeekTo(double t) override;

private:
    Getter get_;
    Setter set_;
    T from_{};
    T to_;
};

// Rotation shake: waypoint offsets around the start rotation, the last one zero.
class ShakeCore : public TweenCore {
public:
    ShakeCore(Node* n, float d, const Vec3& strength, int vibrato, float randomness, bool fadeOut);
    void SeekTo(double t) override;

private:
    void Build();
    Node* target_;
    Random* random_;  // the target's world's: a shake draws from the world it plays in
    Vec3 strength_;
    int vibrato_;
    float randomness_;
    bool fadeOut_;
    Quat start_{1, 0, 0, 0};
    std::vector<Vec3> points_;
};

class SequenceCore : public TweenCore {
public:
    SequenceCore() { ease = Ease::Linear; }
    void SeekTo(double t) override;
    bool IsSequence() const override { return true; }
    void MarkDead() override;
    bool KillKey(const void* key) override;

    bool Add(double at, const std::shared_ptr<TweenCore>& t);
    void AddCallback(double at, std::function<void()> fn);
    void AddInterval(float seconds);
    double End() const { return end_; }
    double LastStart() const { return lastStart_; }

private:
    struct Step {
        std::shared_ptr<TweenCore> tween;  // null for a callback
        std::function<void()> callback;
        double at = 0;
        double last = -1;  // step time last applied; < 0: not reached (callbacks armed)
    };
    void Insert(Step step);
    void MergeIncoming();
    void Walk(double u);
    void Drive(double s, bool forward);
    void DriveStep(size_t i, double s, bool forward);
    void Rewind();
    void Relength();

    std::vector<Step> steps_;     // by start time (ties: order added)
    std::vector<Step> incoming_;  // added by callbacks while the steps run
    bool driving_ = false;
    double end_ = 0;
    double lastStart_ = 0;
    int64_t loop_ = 0;
};

} // namespace engine
