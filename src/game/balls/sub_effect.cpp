// The subtract gate's floating text.
#include "game/balls/sub_effect.h"

#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/render/render_components.h"
#include "game/flow/game_manager.h"

void SubEffect::OnTakeFromPool() {
    timer = 0;
    posX = GetWorld().GetRandom().Range(-floating_text::kSpreadX, floating_text::kSpreadX);
    if (!transformCache) transformCache = GetNode();
    floating_text::Restart(transformCache, {Txt}, posX, posZ);
}

void SubEffect::Start() { transformCache = GetNode(); }

void SubEffect::Update(float dt) {
    if (!transformCache) transformCache = GetNode();
    if (floating_text::Step(transformCache, {Txt}, timer, dt, EffectDuration, translateSpeed, posX, posZ)) {
        GameManager* gm = GameManager::instance();
        floating_text::Release(gm ? gm->SubEffectPool : nullptr, GetNode());
    }
}

engine::ObjectPool::Template MakeSubEffectTemplate() {
    return [](engine::World& w, engine::Node* parent) {
        engine::Node* root = w.CreateNode("SubEffect", parent);
        auto* fx = root->AddComponent<SubEffect>();
        engine::Node* n = w.CreateNode("Txt", root);
        fx->Txt = n->AddComponent<engine::WorldText>();
        fx->Txt->SetText("-1");
        fx->Txt->SetSize(0.32f);
        fx->Txt->SetOutline({0.1f, 0.1f, 0.15f, 1}, 4);
        fx->EffectDuration = 0.8f;
        fx->translateSpeed = 1.2f;
        return root;
    };
}
