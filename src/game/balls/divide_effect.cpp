// Floating texts of the gates: fade, rise, return to the pool.
#include "game/balls/divide_effect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/render/render_components.h"
#include "game/flow/game_manager.h"

namespace floating_text {
int DueThisFrame(int current, int target, float frameTime) {
    if (current >= target) return 0;
    float f = std::clamp(frameTime * kCatchUpRate, 0.0f, 1.0f);
    float lerp = static_cast<float>(current) + (static_cast<float>(target) - static_cast<float>(current)) * f;
    int a = static_cast<int>(std::ceil(lerp));
    // A factor of 0 (a paused frame) would owe nothing and stall the backlog: one at least.
    return std::max(1, std::min(a, target) - current);
}

bool Step(engine::Node* node, const std::vector<engine::WorldText*>& labels, float& timer, float dt, float duration,
          float speed, float posX, float posZ) {
    timer += dt;
    float alpha = duration > 0 ? 1.0f - timer / duration : 0.0f;
    for (engine::WorldText* t : labels)
        if (t) t->SetColor({1, 1, 1, alpha});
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

void DivideEffect::OnTakeFromPool() {
    timer = 0;
    posX = GetWorld().GetRandom().Range(-floating_text::kSpreadX, floating_text::kSpreadX);
    if (!transformCache) transformCache = GetNode();
    floating_text::Restart(transformCache, {Txt1, Txt2}, posX, posZ);
}

void DivideEffect::Start() { transformCache = GetNode(); }

void DivideEffect::Update(float dt) {
    if (!transformCache) transformCache = GetNode();
    if (floating_text::Step(transformCache, {Txt1, Txt2}, timer, dt, EffectDuration, translateSpeed, posX, posZ)) {
        GameManager* gm = GameManager::instance();
        floating_text::Release(gm ? gm->DivideEffectPool : nullptr, GetNode());
    }
}

engine::ObjectPool::Template MakeDivideEffectTemplate() {
    return [](engine::World& w, engine::Node* parent) {
        engine::Node* root = w.CreateNode("DivideEffect", parent);
        auto* fx = root->AddComponent<DivideEffect>();
        auto label = [&](const char* name, float size, engine::Vec3 at) {
            engine::Node* n = w.CreateNode(name, root);
            n->SetLocalPosition(at);
            auto* t = n->AddComponent<engine::WorldText>();
            t->SetText("-1");
            t->SetSize(size);
            t->SetOutline({0.55f, 0.1f, 0.1f, 1}, 4);
            return t;
        };
        // Two labels fading together: the text and a bigger glow just behind it.
        fx->Txt1 = label("Txt1", 0.32f, {0, 0, 0});
        fx->Txt2 = label("Txt2", 0.38f, {0, 0, 0.01f});
        fx->EffectDuration = 0.8f;
        fx->translateSpeed = 1.2f;
        return root;
    };
}
