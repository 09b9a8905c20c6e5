// The renderer's GLSL programs as source text. Every vertex shader is the shared vertex prelude
// plus its own body, every fragment shader the shared fragment prelude plus its body, so the GLSL
// dialect (today desktop GLSL 3.30; later GLSL ES 3.00 for WebGL 2) is named in one place.
#pragma once
#include <string>

namespace engine::shaders {

// The dialect line(s) both preludes start with.
const char* Dialect();
// Dialect, the mesh and instance attributes (locations as the renderer binds them) and the
// camera uniforms every vertex shader may use.
const std::string& VertexPrelude();
// Dialect, fog, display conversion and the ball shading every fragment shader may use.
const std::string& FragmentPrelude();

struct ProgramSource {
    std::string vertex;
    std::string fragment;
};

// Opaque and transparent meshes: toon, lit, unlit and transparent kinds (uKind).
const ProgramSource& Mesh();
// Flat shapes, particles and world labels on instanced quads (uShape, uUseTex).
const ProgramSource& Sprite();
// Lit spheres ray-traced on one camera-facing quad each.
const ProgramSource& Ball();
// The full-screen sky gradient (no vertex buffer: one triangle from gl_VertexID).
const ProgramSource& Sky();
// A texture over the whole viewport (the scaled-down scene onto the window).
const ProgramSource& Stretch();

} // namespace engine::shaders
