// The first finger (mouse button or first touch): pointer state per frame, the angle swept
// around a screen point, its world position in front of a camera, and the dampening factor.
// Fed by events (window, autoplay bot, tests) queued and applied in the input phase.
#pragma once
#include <functional>
#include <vector>

#include "engine/core/camera_math.h"
#include "engine/core/world.h"

namespace engine {

class Finger : public System {
public:
    // Event feed (screen pixels, origin bottom-left). Applied at the next input phase, in order.
    void PointerDown(const Vec2& screen);
    void PointerMove(const Vec2& screen);
    void PointerUp(const Vec2& screen);

    // Timed script for headless runs: each step fires when game time reaches `at`.
    struct ScriptStep {
        double at;
        enum Kind { Down, Move, Up } kind;
        Vec2 position;
    };
    void Play(std::vector<ScriptStep> steps);
    bool ScriptRunning() const { return !script_.empty(); }

    // Sees every event fed through PointerDown/Move/Up as it is queued (a recorder of the run's
    // input); scripts are not seen.
    using Observer = std::function<void(ScriptStep::Kind, const Vec2&)>;
    void SetObserver(Observer o) { observer_ = std::move(o); }

    // State after this frame's input phase.
    bool RawDown() const { return down_; }
    bool PressedThisFrame() const { return pressedThisFrame_; }
    bool ReleasedThisFrame() const { return releasedThisFrame_; }
    // The press belongs to the UI (started on an element): the game does not see it.
    bool CapturedByUi() const { return captured_; }
    void CapturePress() { captured_ = true; }
    // Down for the game: held, and the press did not start on UI.
    bool Down() const { return down_ && !captured_; }
    Vec2 ScreenPosition() const { return pos_; }
    Vec2 PreviousScreenPosition() const { return prevPos_; }
    // Degrees swept around `center` since the previous frame: measured from screen up towards
    // screen right (clockwise positive), wrapped into (-180, 180]. 0 when not down for the game
    // or on the frame of the press.
    float SweptAngle(const Vec2& center) const;
    // World point `distance` in front of the camera under the pointer.
    Vec3 WorldPosition(float distance, const CameraView& camera) const;
    // 1 - e^(-r t); 1 when r < 0.
    static float Dampening(float rate, float time);

    // The camera whose screen the pointer lives on (set by the renderer or the game).
    void SetCamera(const CameraView& view) { camera_ = view; }
    const CameraView& Camera() const { return camera_; }

    void Input(World& world) override;

private:
    struct Event {
        ScriptStep::Kind kind;
        Vec2 position;
    };
    void Apply(const Event& e);
    void Queue(ScriptStep::Kind kind, const Vec2& s);
    Observer observer_;
    std::vector<Event> queue_;
    std::vector<Event> applying_;
    std::vector<ScriptStep> script_;
    bool down_ = false;
    bool pressedThisFrame_ = false;
    bool releasedThisFrame_ = false;
    bool captured_ = false;
    bool hadPrev_ = false;
    Vec2 pos_{0, 0};
    Vec2 prevPos_{0, 0};
    CameraView camera_;
};

} // namespace engine
