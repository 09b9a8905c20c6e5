// The floating text that rises from a subtract gate for each ball it swallows; pooled by the game
// manager's SubEffectPool. One label.
#pragma once
#include "game/balls/floating_text_effect.h"

class SubEffect : public FloatingTextEffect {
protected:
    engine::ObjectPool* HomePool() const override;
};

// The pool template of the subtract gate's floating text (for GameManager::SubEffectPool).
engine::ObjectPool::Template MakeSubEffectTemplate();
