/*
 * Builds the divide gate's floating "-1" and names the pool it goes back to. The template creates
 * the node, its two labels and the timing values, while the shared base class does the fading and
 * rising with them.
 */
#include "game/balls/divide_effect.h"

#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/render/render_components.h"
#include "game/flow/game_manager.h"

// Looked up on each call and null without a game manager.
engine::ObjectPool* DivideEffect::HomePool() const {
    GameManager* gm = GameManager::instance(GetWorld());
    return gm ? gm->DivideEffectPool : nullptr;
}

engine::ObjectPool::Template MakeDivideEffectTemplate() {
    return [](engine::World& w, engine::Node* parent) {
        engine::Node* root = w.CreateNode("DivideEffect", parent);
        auto* fx = root->AddComponent<DivideEffect>();
        // Captures by reference, which holds because it is only called while the template is
        // running.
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
        fx->labels = {label("Txt1", 0.32f, {0, 0, 0}), label("Txt2", 0.38f, {0, 0, 0.01f})};
        fx->EffectDuration = 0.8f;
        fx->translateSpeed = 1.2f;
        return root;
    };
}
