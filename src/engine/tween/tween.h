// Handles to running tweens and sequences. A handle is cheap to copy and stays safe to use
// after its tween finished, was killed or lost its target: calls are then no-ops.
#pragma once
#include <functional>
#include <memory>

#include "engine/tween/ease.h"

namespace engine {

class Node;
class Component;
class TweenCore;

enum class LoopType {
    Restart,  // every loop plays from the start again
    Yoyo,     // odd loops play backwards: back and forth
};

class Tween {
public:
    Tween() = default;
    explicit Tween(std::shared_ptr<TweenCore> core) : core_(std::move(core)) {}

    // Refers to a tween at all (even one that has ended).
    explicit operator bool() const { return core_ != nullptr; }
    // Neither completed nor killed, and its target (if any) is alive.
    bool IsActive() const;
    // Active and not paused.
    bool IsPlaying() const;
    // Ran to its end (OnComplete has run or is running).
    bool IsComplete() const;

    // Stops the tween. With complete it first jumps to its end and runs OnComplete; an endless
    // tween has no end, so it just stops. Killing a sequence kills its steps too.
    void Kill(bool complete = false);
    // Only a tween the manager drives (not one inside a sequence) can be paused.
    void Pause();
    void Play();

    // Settings: make them before the tween starts (a sequence reads its steps' lengths when
    // they are added). The end value of a tween is fixed when it is made; its start value is
    // read from the property when it starts (after its delay).
    Tween& SetEase(Ease ease);  // sequences run on linear time and ignore this
    Tween& SetDelay(float seconds);
    // loops: 1 plays once, -1 loops without end (then OnComplete never runs).
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // Runs exactly once, when the tween reaches its end (never on a kill without completion).
    Tween& OnComplete(std::function<void()> fn);
    // Runs after every change of the value (each frame while it plays).
    Tween& OnUpdate(std::function<void()> fn);
    // Binds the tween to a node's or a component's lifetime: once the target is destroyed
    // (or marked for destruction) the tween is dropped silently. Also the key of Kill(target).
    Tween& SetTarget(const Node* node);
    Tween& SetTarget(const Component* component);

    // One loop's length (delay excluded) and the time it has played (delay included).
    float Duration() const;
    float Elapsed() const;
    Ease GetEase() const;
    int Loops() const;

    const std::shared_ptr<TweenCore>& Core() const { return core_; }
    bool operator==(const Tween& o) const { return core_ == o.core_; }

protected:
    std::shared_ptr<TweenCore> core_;
};

// A timeline of tweens, pauses and callbacks. Steps are driven by the sequence, not by the
// manager. When one frame passes several callbacks and step completions, they run in the order
// of the steps' start times (ties: the order they were added). Callbacks run when the timeline
// passes them forwards (again in each loop), not while a yoyo loop plays backwards.
class Sequence : public Tween {
public:
    Sequence() = default;
    explicit Sequence(std::shared_ptr<TweenCore> core);

    // Adds the tween at the current end of the sequence.
    Sequence& Append(const Tween& t);
    // Makes the sequence longer by an empty stretch.
    Sequence& AppendInterval(float seconds);
    // Adds the tween starting at an absolute time of the sequence.
    Sequence& Insert(float atTime, const Tween& t);
    // Adds the tween starting where the previously added step started.
    Sequence& Join(const Tween& t);
    Sequence& AppendCallback(std::function<void()> fn);
    Sequence& InsertCallback(float atTime, std::function<void()> fn);

    // Same settings as on Tween, chainable as a Sequence.
    Sequence& SetDelay(float seconds) { Tween::SetDelay(seconds); return *this; }
    Sequence& SetLoops(int loops, LoopType type = LoopType::Restart) { Tween::SetLoops(loops, type); return *this; }
    Sequence& OnComplete(std::function<void()> fn) { Tween::OnComplete(std::move(fn)); return *this; }
    Sequence& OnUpdate(std::function<void()> fn) { Tween::OnUpdate(std::move(fn)); return *this; }
    Sequence& SetTarget(const Node* node) { Tween::SetTarget(node); return *this; }
    Sequence& SetTarget(const Component* c) { Tween::SetTarget(c); return *this; }
};

} // namespace engine
