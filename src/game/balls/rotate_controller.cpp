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
    GameManager* gm = GameManager::instance(GetWorld());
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
    if (!cam) engine::Log::Warning("RotateController: no main camera; the pivot is taken at the screen centre");
    pivotWorld = Target->Position();
    startCamera = cam != nullptr;
    if (cam) {
        startCameraPosition = cam->GetNode()->Position();
        startCameraRotation = cam->GetNode()->Rotation();
        targetDistance = -startCameraPosition.z;
    }
    TakePivot(true);
}

engine::Vec2 RotateController::PivotOnScreen() const {
    engine::Camera* cam = startCamera ? engine::Camera::Main(GetWorld()) : nullptr;
    if (!cam) return engine::Camera::ScreenSize(GetWorld()) * 0.5f;
    // The camera may have moved since (a boss level's follow); the dial stays where the maze was
    // at start, only carried onto the screen as it is now.
    engine::CameraView view = cam->View();
    view.position = startCameraPosition;
    view.rotation = startCameraRotation;
    Vec3 screen = view.WorldToScreen(pivotWorld);
    return {screen.x, screen.y};
}

bool RotateController::TakePivot(bool force) {
    const engine::Vec2 size = engine::Camera::ScreenSize(GetWorld());
    engine::Camera* cam = startCamera ? engine::Camera::Main(GetWorld()) : nullptr;
    const float fov = cam ? cam->fieldOfView : 0.0f;
    if (!force && size == pivotScreenSize && fov == pivotFieldOfView) return false;
    pivotScreenSize = size;
    pivotFieldOfView = fov;
    refecencePoint = PivotOnScreen();
    return true;
}

void RotateController::RotateAB() {
    engine::Finger* f = finger();
    if (!Target || !f) return;
    // A resized window, fullscreen or a turned phone moves the maze's pivot on the screen; the
    // finger's last position was on the old screen, so this frame's sweep means nothing.
    if (TakePivot(false)) return;
    float d = f->SweptAngle(refecencePoint);
    if (d == 0.0f) return;
    if (ScaleByTime) d *= GetWorld().GetTime().frameDeltaTime;
    engine::Camera* cam = engine::Camera::Main(GetWorld());
    Vec3 w = cam ? f->WorldPosition(targetDistance, cam->View()) : Target->Position();
    float k = 0.25f * glm::length(w - Target->Position());
    if (k > 1.0f && Targets.empty()) k = 1.0f;
    // A trial turn, read back as a local delta, then undone: the drag itself turns nothing.
    Quat q0 = Target->LocalRotation();
    Quat turn = engine::AngleAxis(k * d * Multiplier, Axis);
    if (Space == 1) Target->SetLocalRotation(q0 * turn);
    else Target->SetRotation(turn * Target->Rotation());
    Quat q1 = Target->LocalRotation();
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
