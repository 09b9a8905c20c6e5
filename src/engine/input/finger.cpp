/*
 * Turns pointer events and timed script steps into one pointer state per frame. Events wait in a
 * queue until Input applies them in order, after the script steps that are due have joined behind
 * them. Input first clears the pressed and released flags and keeps the old position, from which
 * SweptAngle later measures. Queries therefore show the state as of the last Input, not events fed
 * since.
 */
#include "engine/input/finger.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Finger::Queue(ScriptStep::Kind kind, const Vec2& s) {
    if (observer_) observer_(kind, s);
    queue_.push_back({kind, s});
}
void Finger::PointerDown(const Vec2& s) { Queue(ScriptStep::Down, s); }
void Finger::PointerMove(const Vec2& s) { Queue(ScriptStep::Move, s); }
void Finger::PointerUp(const Vec2& s) { Queue(ScriptStep::Up, s); }

void Finger::Play(std::vector<ScriptStep> steps) {
    std::stable_sort(steps.begin(), steps.end(), [](auto& a, auto& b) { return a.at < b.at; });
    script_.insert(script_.end(), steps.begin(), steps.end());
    // Both sorts are stable: steps with equal times keep their order, and those from an earlier
    // Play come first. Input relies on the sorted order to stop at the first step not yet due.
    std::stable_sort(script_.begin(), script_.end(), [](auto& a, auto& b) { return a.at < b.at; });
}

void Finger::Apply(const Event& e) {
    switch (e.kind) {
    case ScriptStep::Down:
        // A second Down during a press only moves the pointer, so the press keeps its UI capture
        // and its sweep.
        if (!down_) {
            down_ = true;
            pressedThisFrame_ = true;
            captured_ = false;
            hadPrev_ = false;
        }
        pos_ = e.position;
        break;
    case ScriptStep::Move: pos_ = e.position; break;
    case ScriptStep::Up:
        pos_ = e.position;
        if (down_) {
            down_ = false;
            releasedThisFrame_ = true;
        }
        break;
    }
}

void Finger::Input(World& world) {
    prevPos_ = pos_;
    bool wasDown = down_;
    pressedThisFrame_ = releasedThisFrame_ = false;
    double now = world.GetTime().time;
    size_t fired = 0;
    // The small tolerance lets a step fire on its frame when summed frame times fall just short of
    // its time.
    while (fired < script_.size() && script_[fired].at <= now + 1e-9) {
        queue_.push_back({script_[fired].kind, script_[fired].position});
        ++fired;
    }
    script_.erase(script_.begin(), script_.begin() + static_cast<long>(fired));
    // Swapped with a member, not a local: both keep their capacity, so a frame allocates nothing.
    applying_.swap(queue_);
    for (auto& e : applying_) Apply(e);
    applying_.clear();
    // Sweeps are measured from the previous frame's position of the same press.
    hadPrev_ = wasDown && down_ && !pressedThisFrame_;
    if (!hadPrev_) prevPos_ = pos_;
}

float Finger::SweptAngle(const Vec2& c) const {
    if (!Down() || !hadPrev_) return 0.0f;
    Vec2 a = prevPos_ - c, b = pos_ - c;
    // Next to the centre the direction is undefined, and a tiny move would give a huge angle.
    if (glm::length(a) < 1e-4f || glm::length(b) < 1e-4f) return 0.0f;
    // atan2(x, y): 0 at screen up, positive towards screen right.
    float angA = std::atan2(a.x, a.y) * kRad2Deg;
    float angB = std::atan2(b.x, b.y) * kRad2Deg;
    // Wrapping takes the short way round: from 170 to -170 degrees is a sweep of 20, not -340.
    return Wrap180(angB - angA);
}

Vec3 Finger::WorldPosition(float distance, const CameraView& cam) const {
    return cam.ScreenToWorld({pos_.x, pos_.y, distance});
}

float Finger::Dampening(float rate, float time) {
    if (rate < 0) return 1.0f;
    // The share of the remaining distance to cover in this time: rate 10 over 0.1 s gives 1 -
    // e^-1, about 0.63. Zero time gives 0.
    return 1.0f - std::exp(-rate * time);
}

} // namespace engine
