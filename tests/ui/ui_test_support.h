// A headless world with the finger and the UI system, and small helpers to press and drag.
#pragma once
#include <gtest/gtest.h>

#include "engine/core/node.h"
#include "engine/input/finger.h"
#include "engine/ui/ui.h"

namespace uitest {

// Builds a world with a canvas and runs one 1/60 s frame after each pointer event, so the UI
// reacts before the next event arrives. The world is declared first because the initialisers of
// the system pointers call into it.
struct UiWorld {
    engine::World world;
    engine::Finger* finger = world.AddSystem<engine::Finger>();
    engine::UiSystem* ui = world.AddSystem<engine::UiSystem>();
    engine::Canvas* canvas = nullptr;

    explicit UiWorld(int w = 1080, int h = 1920) {
        ui->SetScreenSize(w, h);
        canvas = engine::CreateCanvas(world, "Canvas");
        canvas->SetScreenSize(w, h);
    }
    engine::Node* Root() const { return canvas->GetNode(); }
    void Step() { world.Frame(1.0f / 60); }
    void Down(engine::Vec2 p) { finger->PointerDown(p); Step(); }
    void Move(engine::Vec2 p) { finger->PointerMove(p); Step(); }
    void Up(engine::Vec2 p) { finger->PointerUp(p); Step(); }
    void Tap(engine::Vec2 p) { Down(p); Up(p); }
};

// Compares the min corner and the size; the tolerance absorbs rounding in the layout's floats.
inline void ExpectRect(const engine::UiRect& r, float x, float y, float w, float h, float tol = 1e-2f) {
    EXPECT_NEAR(r.min.x, x, tol);
    EXPECT_NEAR(r.min.y, y, tol);
    EXPECT_NEAR(r.size.x, w, tol);
    EXPECT_NEAR(r.size.y, h, tol);
}

} // namespace uitest
