// A world with its tween system, driven by explicit frames.
#pragma once
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/tween/tweens.h"

struct TweenWorld : ::testing::Test {
    engine::World world;
    engine::TweenManager& tweens = engine::TweenManager::Of(world);
    float value = 0;

    // A float tween of `value` (no easing set unless given).
    engine::Tween FloatTo(float end, float duration) {
        return tweens.To([this] { return value; }, [this](float v) { value = v; }, end, duration);
    }
    void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) world.Frame(dt);
    }
};
