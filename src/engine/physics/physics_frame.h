// A moving frame for the physics: bodies carried by this node (its descendants) are solved in
// the node's own coordinates, where the geometry under it stands still, instead of being swept
// by walls that turn. A maze spun fast then costs what a still one does: no wall sweeps, no
// sub-steps, no time-of-impact pass for the walls' motion.
//
// What carried bodies feel there: gravity turned into the frame, their own motion against the
// frame's geometry and against each other, as carried bodies do in the world's own solve (the
// frame's motion is not a force on them). What they do not meet: bodies and geometry outside the
// frame (those meet the frame's geometry as moving walls, as before).
#pragma once
#include "engine/core/component.h"

namespace engine {

class PhysicsWorld;

class PhysicsFrame : public Component {
public:
    ~PhysicsFrame() override;

private:
    friend class PhysicsWorld;
    void OnEnable() override;
    void OnDisable() override;
    PhysicsWorld* physics_ = nullptr;
};

} // namespace engine
