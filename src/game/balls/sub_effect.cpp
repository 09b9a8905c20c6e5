/*
 * Builds the subtract gate's floating text, a root node with the effect and a child node with its
 * label, and names the game manager's pool as its home.
 */
#include "game/balls/sub_effect.h"

#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/render/render_components.h"
#include "game/flow/game_manager.h"

engine::ObjectPool* SubEffect::HomePool() const {
    GameManager* gm = GameManager::instance(GetWorld());
    // Null while the world has no game manager.
    return gm ? gm->SubEffectPool : nullptr;
}

engine::ObjectPool::Template MakeSubEffectTemplate() {
    // Captures nothing, so the pool may keep and call it after this function returns.
    return [](engine::World& w, engine::Node* parent) {
        engine::Node* root = w.CreateNode("SubEffect", parent);
        auto* fx = root->AddComponent<SubEffect>();
        engine::Node* n = w.CreateNode("Txt", root);
        auto* txt = n->AddComponent<engine::WorldText>();
        txt->SetText("-1");
        txt->SetSize(0.32f);
        txt->SetOutline({0.1f, 0.1f, 0.15f, 1}, 4);
        fx->labels = {txt};
        fx->EffectDuration = 0.8f;
        fx->translateSpeed = 1.2f;
        return root;
    };
}
