// Chain trigger: counts balls only.
#include "game/balls/chain_trigger.h"

#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "game/balls/chain.h"

namespace {
bool IsBall(engine::Collider& c) { return c.GetNode()->Tag() == "Ball"; }
} // namespace

// Enter and exit use the same tag test, so a ball takes off what it added. The count must change
// before ChainUpdate, which reads it.
void ChainTrigger::OnTriggerEnter(engine::Collider& other) {
    if (!chain || !IsBall(other)) return;
    chain->ChainCount += 1;
    chain->ChainUpdate();
}

void ChainTrigger::OnTriggerExit(engine::Collider& other) {
    if (!chain || !IsBall(other)) return;
    chain->ChainCount -= 1;
    chain->ChainUpdate();
}
