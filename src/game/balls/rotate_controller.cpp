// The maze controller's drag handler, its damped physics step and the finger binding.
#include "game/balls/rotate_controller.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/input/finger.h"
#include "engine/render/render_components.h"
#include "game/flow/game_manager.h"

using engine::Quat;
using engine::Vec3;

engine::Finger* RotateController::finger() const { return GetWorld().GetSystem<engine::Finger>(); }

void RotateController::Awake() {
    // A cloned controller brings its binding along; add one only when missing.
    if (!GetNode()->GetComponent<RotateDragBinding>()) GetNode()->AddComponent<RotateDragBinding>();
}

void RotateController::Start() {
    GameManager* gm = GameManager::instance();
    // With a list of Targets, the game manager's reference point replaces Target as the pivot;
    // otherwise the assigned Target stays.
    if (!Targets.empty() && gm && gm->ReferencePoint) Target = gm->ReferencePoint;
    if (gm) {
        Multiplier = gm->ControllerMultiplier;
        Damping = gm->ControllerDamping;
    }
    if (!Target) {
        engine::Log::Warning("RotateController on ", GetNode()->Name(), ": no target, the maze will not turn");
        return;
    }
    engine::Camera* cam = engine::Camera::Main(GetWorld());
    if (!cam) {
        engine::Log::Warning("RotateController: no main camera; the pivot is taken at the screen centre");
        engine::Vec2 s = engine::Camera::ScreenSize(GetWorld());
        refecencePoint = s * 0.5f;
        return;
    }
    // The pivot's screen position is taken once, so later moves of the camera or target are not
    // followed.
    Vec3 screen = cam->View().WorldToScreen(Target->Position());
    refecencePoint = {screen.x, screen.y};
    // The distance from the camera to the plane z = 0: a camera at z = -10 gives 10.
    targetDistance = -cam->GetNode()->Position().z;
}

void RotateController::RotateAB() {
    engine::Finger* f = finger();
    if (!Target || !f) return;
    float d = f->SweptAngle(refecencePoint);
    if (d == 0.0f) return;
    if (ScaleByTime) d *= GetWorld().GetTime().frameDeltaTime;
    engine::Camera* cam = engine::Camera::Main(GetWorld());
    Vec3 w = cam ? f->WorldPosition(targetDistance, cam->View()) : Target->Position();
    // The further the finger is from the pivot, the stronger the turn: 2 units away gives 0.5, 4
    // gives 1. The cap at 1 applies only without a Targets list. With no camera the distance is 0,
    // so the drag adds no turn.
    float k = 0.25f * glm::length(w - Target->Position());
    if (k > 1.0f && Targets.empty()) k = 1.0f;
    // A trial turn, read back as a local delta, then undone: the drag itself turns nothing.
    Quat q0 = Target->LocalRotation();
    Quat turn = engine::AngleAxis(k * d * Multiplier, Axis);
    // Space 1 turns about the target's own axis, any other value about the world axis.
    if (Space == 1) Target->SetLocalRotation(q0 * turn);
    else Target->SetRotation(turn * Target->Rotation());
    Quat q1 = Target->LocalRotation();
    // Drags pile up here until UpdateRotation uses them; normalizing keeps rounding errors from
    // growing.
    remainingDelta = glm::normalize(remainingDelta * (glm::inverse(q0) * q1));
    Target->SetLocalRotation(q0);
}

void RotateController::UpdateRotation(float stepSeconds) {
    float f = std::clamp(engine::Finger::Dampening(Damping, stepSeconds), 0.0f, 1.0f);
    // Splits the pending turn into what stays (s) and what is applied now (step). With 10 degrees
    // pending and f = 0.3, 7 stay and 3 are applied, so the maze slows down smoothly after the
    // drag ends.
    Quat s = glm::slerp(remainingDelta, engine::Identity(), f);
    Quat step = glm::inverse(s) * remainingDelta;
    if (Target) Target->SetLocalRotation(glm::normalize(Target->LocalRotation() * step));
    Quat back = glm::inverse(step);
    for (const RotateTarget& t : Targets) {
        if (!t.Target) continue;
        // Targets with Dir 1 turn the opposite way by the same amount.
        t.Target->SetLocalRotation(glm::normalize(t.Target->LocalRotation() * (t.Dir == 1 ? back : step)));
    }
    remainingDelta = s;
}

void RotateController::PhysicsStep(float dt) { UpdateRotation(dt); }

// Drags are collected per frame while the finger is down; the turning itself happens in the
// physics step.
void RotateDragBinding::Update(float) {
    auto* f = GetWorld().GetSystem<engine::Finger>();
    if (!f || !f->Down()) return;
    if (auto* c = GetNode()->GetComponent<RotateController>()) c->RotateAB();
}
