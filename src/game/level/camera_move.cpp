// Camera follow in boss levels and the camera's return to its start for every level.
#include "game/level/camera_move.h"

#include <algorithm>

#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/render/render_components.h"
#include "game/level/level_manager.h"

// Records the start position once, whichever of Start, Reset or PhysicsStep comes first. It has to
// run before the camera is moved, or Reset would return it to a shifted position.
void CameraMove::EnsureStarted() {
    if (started_) return;
    started_ = true;
    transformCache = GetNode();
    defaultPos = transformCache->Position();
}

void CameraMove::Start() { EnsureStarted(); }

void CameraMove::AddBall(engine::Node* ball) {
    if (!ball) return;
    balls.push_back(ball);
    ballLives_.push_back(ball->Life());
}

void CameraMove::DeleteBall(engine::Node* ball) {
    auto it = std::find(balls.begin(), balls.end(), ball);
    if (it == balls.end()) return;
    // Both lists are matched by index, so the same slot goes from each; the offset is taken before
    // erasing from balls invalidates the iterator.
    ballLives_.erase(ballLives_.begin() + (it - balls.begin()));
    balls.erase(it);
}

void CameraMove::Reset() {
    // The game manager may reset before this component's first frame.
    EnsureStarted();
    maxPosY = defaultPos.y;
    transformCache->SetPosition(defaultPos);
    LevelManager* lm = LevelManager::instance(GetWorld());
    isBossLevel = lm && lm->isBossLevel;
    balls.clear();
    ballLives_.clear();
}

void CameraMove::PosYLimitUpdate(float bucketPosY) {
    // Uses the flag that Reset copies from the level manager, so Reset must come before this call
    // for a boss level's limit to be stored.
    if (isBossLevel) posYLimit = BossLevelBucketOffset + bucketPosY;
}

void CameraMove::UpdateTargetPosition() {
    bool any = false;
    float top = 0;
    for (size_t i = 0; i < balls.size(); ++i) {
        // An expired life means the node is gone and its pointer must not be followed.
        if (ballLives_[i].expired()) continue;
        float y = balls[i]->Position().y;
        if (!any || y > top) top = y;
        any = true;
    }
    // With no live ball the last height stays as the target.
    if (any) maxPosY = top;
}

void CameraMove::Update(float) {
    if (isBossLevel) UpdateTargetPosition();
}

void CameraMove::PhysicsStep(float) {
    if (!isBossLevel) return;
    EnsureStarted();
    engine::Vec3 p = transformCache->Position();
    float targetY = std::max(maxPosY, posYLimit);
    if (targetY > p.y) targetY = p.y;  // never up
    // The cap at 1 keeps a large step from overshooting the target.
    float t = std::clamp(GetWorld().GetTime().fixedDeltaTime * Damping, 0.0f, 1.0f);
    transformCache->SetPosition({p.x, p.y + (targetY - p.y) * t, p.z});
}

void FixMobileDepth::Awake() {
    if (auto* camera = GetNode()->GetComponent<engine::Camera>()) camera->depthTexture = true;
}
