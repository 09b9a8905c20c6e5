// PhysicsFrame component: registers its node as a frame with the physics world while enabled.
#include "engine/physics/physics_frame.h"

#include "engine/core/world.h"
#include "engine/physics/physics_world.h"

namespace engine {

PhysicsFrame::~PhysicsFrame() {
    if (physics_) physics_->RemoveFrame(this);
}

void PhysicsFrame::OnEnable() {
    physics_ = GetWorld().GetSystem<PhysicsWorld>();
    if (physics_) physics_->AddFrame(this);
}

void PhysicsFrame::OnDisable() {
    if (physics_) physics_->RemoveFrame(this);
    physics_ = nullptr;
}

} // namespace engine
