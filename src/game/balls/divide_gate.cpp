// Divide gate: halves the stream, keeps the level's total, spawns the floating texts.
#include "game/balls/divide_gate.h"

#include "engine/core/node.h"
#include "engine/render/render_components.h"
#include "engine/tween/tweens.h"
#include "game/balls/ball.h"
#include "game/balls/divide_effect.h"
#include "game/balls/level_base.h"
#include "game/balls/level_piece.h"
#include "game/base/game_manager_base.h"
#include "game/base/haptic_manager.h"

// The bar keeps the material it was built with when the materials manager or the gate material is
// missing.
void DivideGate::Start() {
    if (VisualMeshRenderer)
        if (PieceMaterials* mm = PieceMaterials::instance(GetWorld()))
            if (engine::MaterialPtr m = mm->GetMultiplicatorMaterial(-1)) VisualMeshRenderer->SetSharedMaterial(m);
}

// Counts each arrival and removes the even ones: ball 1 passes, ball 2 goes, ball 3 passes, so
// five balls lose two. An odd arrival returns early, with no pulse, haptic or text.
void DivideGate::Divide(Ball* ball) {
    ++ballsCounter;
    if (ballsCounter % 2 == 1) return;
    // A ball already in the filled total stays counted there, so it stays in the total too.
    const bool counted = ball && ball->CountedAsFilled();
    if (ball) ball->Divide();
    LevelManagerBase* lm = LevelManagerBase::instance(GetWorld());
    if (LevelBase* level = lm ? lm->PlayedLevel() : nullptr) {
        if (!counted) level->TotalCount -= 1;
        // Runs after the total is lowered so that the check sees the new number, and also for a
        // ball that was already counted, as it too has left play.
        level->StageCheck();
    }
    if (TextScale) {
        // A removal during a running pulse starts again from normal size, so quick removals don't
        // build up the scale. One pulse goes 1 to 1.25 to 1 in 0.15 s.
        TextScale->SetLocalScale({1, 1, 1});
        textSequence.Kill();
        textSequence = engine::tween::NewSequence(GetWorld());
        textSequence.Append(engine::tween::Scale(TextScale, kPulseScale, kPulseHalf))
            .Append(engine::tween::Scale(TextScale, 1.0f, kPulseHalf))
            .SetTarget(TextScale);
    }
    if (HapticManager* h = HapticManager::instance(GetWorld())) h->LightImpact();
    // Only records that a text is owed; Update spawns it, which spreads a burst of removals over
    // several frames.
    ++divideEffectTargetCount;
}

// Pays off the gap between the target and current counts, a share of it per frame.
void DivideGate::Update(float dt) {
    int n = floating_text::DueThisFrame(divideEffectCurrentCount, divideEffectTargetCount, dt);
    if (n <= 0) return;
    GameManagerBase* gm = GameManagerBase::instance(GetWorld());
    engine::ObjectPool* pool = gm ? gm->DivideEffectPool : nullptr;
    engine::Node* self = GetNode();
    for (int i = 0; i < n && pool; ++i) pool->Take(self->Position(), self->Rotation(), self);
    // The texts count as paid even when there is no pool, so none pile up to appear later.
    divideEffectCurrentCount += n;
}

// A piece without a text leaves TextScale null, and the gate then divides without a pulse.
DivideGate* AttachDivideGate(engine::World&, LevelPiece& piece) {
    auto* g = piece.GetNode()->AddComponent<DivideGate>();
    g->TextScale = piece.text ? piece.text->GetNode() : nullptr;
    g->VisualMeshRenderer = piece.visual;
    return g;
}
