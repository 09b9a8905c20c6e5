// Chain link: drops any twist about z every physics step.
#include "game/balls/chain_segment.h"

#include "engine/core/node.h"

void ChainSegment::Start() { rotation = GetNode()->LocalRotation(); }

void ChainSegment::PhysicsStep(float) {
    engine::Vec3 e = GetNode()->LocalEuler();
    GetNode()->SetLocalEuler({e.x, e.y, 0});
}
