// Floating texts of the gates: fade, rise, return to the pool.
#include "game/balls/floating_text_effect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/render/render_components.h"

namespace floating_text {
int DueThisFrame(int current, int target, float frameTime) {
    if (current >= target) return 0;
    // With 0 of 10 spawned and a frame of 0.08 s, the factor is 0.32 and 3.2 rounds up to 4
    // effects. Frames of 0.25 s or longer clear the whole backlog.
    float f = std::clamp(frameTime * kCatchUpRate, 0.0f, 1.0f);
    float lerp = static_cast<float>(current) + (static_cast<float>(target) - static_cast<float>(current)) * f;
    int a = static_cast<int>(std::ceil(lerp));
    // A factor of 0 (a paused frame) would owe nothing and stall the backlog: one at least.
    return std::max(1, std::min(a, target) - current);
}

bool Step(engine::Node* node, const std::vector<engine::WorldText*>& labels, float& timer, float dt, float duration,
          float speed, float posX, float posZ) {
    timer += dt;
    // A duration of zero or less gives clear labels, and the effect ends on its first step.
    float alpha = duration > 0 ? 1.0f - timer / duration : 0.0f;
    for (engine::WorldText* t : labels)
        if (t) t->SetColor({1, 1, 1, alpha});
    // The height is worked out from the age, not added up per frame, so it does not depend on the
    // frame rate.
    node->SetLocalPosition({posX, kStartHeight + speed * timer, posZ});
    return duration <= timer;
}

void Restart(engine::Node* node, const std::vector<engine::WorldText*>& labels, float posX, float posZ) {
    for (engine::WorldText* t : labels)
        if (t) t->SetColor({1, 1, 1, 1});
    node->SetLocalPosition({posX, kStartHeight, posZ});
}

void Release(engine::ObjectPool* pool, engine::Node* node) {
    if (pool && pool->IsTaken(node))
        pool->Return(node);
    else
        node->GetWorld().Destroy(node);
}
} // namespace floating_text

void FloatingTextEffect::OnTakeFromPool() {
    // A reused clone still holds its old age and would end on its first update without this.
    timer = 0;
    posX = GetWorld().GetLooksRandom().Range(-floating_text::kSpreadX, floating_text::kSpreadX);
    // The clone may be taken before Start has run, so the node is looked up here too.
    if (!transformCache) transformCache = GetNode();
    floating_text::Restart(transformCache, labels, posX, posZ);
}

void FloatingTextEffect::Start() { transformCache = GetNode(); }

// Release stays the last step because it may destroy the node that owns this component.
void FloatingTextEffect::Update(float dt) {
    if (!transformCache) transformCache = GetNode();
    if (floating_text::Step(transformCache, labels, timer, dt, EffectDuration, translateSpeed, posX, posZ))
        floating_text::Release(HomePool(), GetNode());
}
