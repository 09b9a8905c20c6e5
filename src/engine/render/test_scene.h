// A small render-only scene (sky, a toon maze piece, lit balls, a label, a sprite, a particle
// burst) for the screenshot test, the render benchmark and eyeballing the shaders.
#pragma once
#include <vector>

#include "engine/core/world.h"
#include "engine/render/material.h"

namespace engine {

class Camera;

struct RenderTestScene {
    Camera* camera = nullptr;
    MaterialPtr ballMaterial;       // Lit, shared by every ball
    MaterialPtr mazeMaterial;       // Toon, shared by the maze pieces
    std::vector<Vec3> ballCentres;  // world positions of the balls
    float ballRadius = 0;
    Vec3 labelCentre{0};            // world centre of the label
    float labelHalfWidth = 0;       // rough world half extents of the label
    float labelHalfHeight = 0;
    Vec3 emptySpot{0};              // a point where nothing but the sky is drawn
};

// Builds the scene into `world` (nodes at the root). `balls` extra balls are scattered in a
// pile below the maze piece (0: just the few probe balls).
RenderTestScene BuildRenderTestScene(World& world, int balls = 0);

} // namespace engine
