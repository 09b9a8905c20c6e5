// Subtract gate: the countdown, closing, and its floating texts.
#include "game/balls/sub_gate.h"

#include <string>

#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "engine/render/render_components.h"
#include "game/balls/sub_effect.h"
#include "game/flow/game_manager.h"
#include "game/level/level_builder.h"
#include "game/level/material_manager.h"

void SubGate::ShowValue() {
    if (ValueText) ValueText->SetText("-" + std::to_string(Value));
}

void SubGate::Start() {
    ShowValue();
    transformCache = GetNode();
    if (visual)
        if (MaterialManager* mm = MaterialManager::instance(GetWorld()))
            if (engine::MaterialPtr m = mm->GetMultiplicatorMaterial(-1)) visual->SetSharedMaterial(m);
}

// With Value 2, the first ball leaves 1 and returns early; the second leaves 0 and falls through
// to closing. A gate that starts at 0 closes on its first ball without owing a text.
void SubGate::Sub() {
    if (Value > 0) {
        --Value;
        ShowValue();
        // Only counts the text as owed; Update spawns it later, so several balls in one frame are
        // all remembered.
        ++subEffectTargetCount;
        if (Value > 0) return;
    }
    // Spent: nothing left to see or to enter.
    closed_ = true;
    if (visual) visual->SetEnabled(false);
    if (collider) collider->SetEnabled(false);
    if (ValueText) ValueText->SetEnabled(false);
}

void SubGate::Update(float dt) {
    int n = floating_text::DueThisFrame(subEffectCurrentCount, subEffectTargetCount, dt);
    if (n <= 0) return;
    GameManager* gm = GameManager::instance(GetWorld());
    engine::ObjectPool* pool = gm ? gm->SubEffectPool : nullptr;
    engine::Node* self = GetNode();
    // Without a pool no text is spawned, yet the count below still advances, so those texts are
    // dropped rather than saved up.
    for (int i = 0; i < n && pool; ++i) pool->Take(self->Position(), self->Rotation(), self);
    subEffectCurrentCount += n;
}

SubGate* AttachSubGate(engine::World&, LevelPiece& piece) {
    engine::Node* n = piece.GetNode();
    auto* g = n->AddComponent<SubGate>();
    g->Value = piece.Value;
    g->ValueText = piece.text;
    g->visual = piece.visual;
    // The collider to switch off sits on the trigger node when the piece has one, otherwise on the
    // piece itself.
    engine::Node* volume = piece.trigger ? piece.trigger : n;
    g->collider = volume->GetComponent<engine::BoxCollider>();
    return g;
}
