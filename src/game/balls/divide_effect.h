// The floating text that rises from a divide gate for each ball it removes; pooled by the game
// manager's DivideEffectPool. Two labels: the text and a bigger glow just behind it.
#pragma once
#include "game/balls/floating_text_effect.h"

class DivideEffect : public FloatingTextEffect {
protected:
    engine::ObjectPool* HomePool() const override;
};

// The pool template of the divide gate's floating text (for GameManager::DivideEffectPool).
engine::ObjectPool::Template MakeDivideEffectTemplate();
