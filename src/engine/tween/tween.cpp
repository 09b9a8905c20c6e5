// Tween and Sequence handles: thin, null-safe forwards to the tween objects.
#include "engine/tween/tween.h"

#include "engine/core/component.h"
#include "engine/core/node.h"
#include "engine/tween/tween_core.h"

namespace engine {

// Reads and changes a tween object shared by all copies of a handle, so a setting made through one
// copy shows in the others. An empty handle ignores settings and answers queries with defaults.
// Sequence accepts only cores that report IsSequence, which lets its methods cast the pointer and
// place steps at the timeline's end, at the last start or at a given time.
bool Tween::IsActive() const { return core_ && !core_->dead && !core_->completed && !core_->TargetGone(); }
bool Tween::IsPlaying() const { return IsActive() && !core_->paused; }
// Looks at neither dead nor the target, so a completed tween still reports true after its target
// is gone.
bool Tween::IsComplete() const { return core_ && core_->completed; }

void Tween::Kill(bool complete) {
    if (core_) core_->Kill(complete);
}

void Tween::Pause() {
    // A step inside a sequence has a parent and ignores the call.
    if (core_ && !core_->parent) core_->paused = true;
}
void Tween::Play() {
    if (core_) core_->paused = false;
}

Tween& Tween::SetEase(Ease ease) {
    if (core_ && !core_->IsSequence()) core_->ease = ease;
    return *this;
}
Tween& Tween::SetDelay(float seconds) {
    // Negative delays become 0, and so does NaN, because the comparison is false for it.
    if (core_) core_->delay = seconds > 0 ? seconds : 0;
    return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
    // Any negative count is stored as -1 and 0 as 1: SetLoops(-5) is endless on a free tween but
    // plays once on a step.
    if (core_) {
        // A step inside a sequence cannot loop forever: the sequence needs an end.
        core_->loops = loops < 0 ? (core_->parent ? 1 : -1) : (loops == 0 ? 1 : loops);
        core_->loopType = type;
    }
    return *this;
}
Tween& Tween::OnComplete(std::function<void()> fn) {
    // Replaces an earlier callback; the core holds one.
    if (core_) core_->onComplete = std::move(fn);
    return *this;
}
Tween& Tween::OnUpdate(std::function<void()> fn) {
    if (core_) core_->onUpdate = std::move(fn);
    return *this;
}
Tween& Tween::SetTarget(const Node* node) {
    // A null node keeps the existing binding.
    if (core_ && node) {
        core_->bound = true;
        core_->life = node->Life();
        core_->node = node;
        // One target at a time: binding a node drops a component set before.
        core_->component = nullptr;
    }
    return *this;
}
Tween& Tween::SetTarget(const Component* component) {
    if (core_ && component) {
        core_->bound = true;
        core_->life = component->Life();
        core_->component = component;
        core_->node = nullptr;
    }
    return *this;
}

float Tween::Duration() const { return core_ ? core_->duration : 0.0f; }
float Tween::Elapsed() const { return core_ ? static_cast<float>(core_->elapsed) : 0.0f; }
Ease Tween::GetEase() const { return core_ ? core_->ease : kDefaultEase; }
int Tween::Loops() const { return core_ ? core_->loops : 0; }

Sequence::Sequence(std::shared_ptr<TweenCore> core) {
    // Any other core leaves the handle empty, so later calls do nothing.
    if (core && core->IsSequence()) core_ = std::move(core);
}

namespace {
// The cast is unchecked and relies on the constructor's test; callers check for null first.
SequenceCore* Seq(const std::shared_ptr<TweenCore>& c) { return static_cast<SequenceCore*>(c.get()); }
} // namespace

Sequence& Sequence::Append(const Tween& t) {
    if (core_) Seq(core_)->Add(Seq(core_)->End(), t.Core());
    return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
    if (core_) Seq(core_)->AddInterval(seconds);
    return *this;
}
Sequence& Sequence::Insert(float atTime, const Tween& t) {
    if (core_) Seq(core_)->Add(atTime, t.Core());
    return *this;
}
Sequence& Sequence::Join(const Tween& t) {
    // After appending steps of 2 s and 1 s without delays, a joined tween starts at 2 s, beside
    // the second step.
    if (core_) Seq(core_)->Add(Seq(core_)->LastStart(), t.Core());
    return *this;
}
Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    if (core_) Seq(core_)->AddCallback(Seq(core_)->End(), std::move(fn));
    return *this;
}
Sequence& Sequence::InsertCallback(float atTime, std::function<void()> fn) {
    if (core_) Seq(core_)->AddCallback(atTime, std::move(fn));
    return *this;
}

} // namespace engine
