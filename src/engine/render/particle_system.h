// Simple CPU particle system: bursts and a steady rate, simulated in Update (so it runs the same
// headless), drawn by the Renderer as camera-facing instanced quads.
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/render_components.h"

namespace engine {

class ParticleSystem : public Component {
public:
    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age = 0;
        float lifetime = 1;
        float size = 0.1f;
    };

    // Settings (read when particles are emitted or simulated).
    float duration = 1.0f;       // seconds of emission per cycle
    bool loop = false;
    bool playOnStart = false;
    int burstCount = 0;          // particles emitted at once when playing starts (and each loop)
    float rate = 0.0f;           // particles per second while emitting
    float lifetime = 1.0f;
    float lifetimeJitter = 0.0f; // +- fraction of lifetime
    float startSpeed = 2.0f;
    float speedJitter = 0.0f;    // +- fraction of the speed
    float startSize = 0.15f;
    float endSize = -1.0f;       // < 0: keeps startSize
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 0};  // colour fades towards this over the particle's life
    Vec3 gravity{0, -9.81f, 0};
    Vec3 direction{0, 1, 0};     // emission axis in the node's space
    float spreadDegrees = 180.0f;// half-angle of the emission cone (180: every direction)
    float shapeRadius = 0.0f;    // particles start inside a sphere of this radius
    SpriteShape shape = SpriteShape::SoftCircle;
    int maxParticles = 1000;

    void Play();
    // Stops emitting; live particles finish their lives unless `clear`.
    void Stop(bool clear = false);
    // Emitting, or particles still alive.
    bool IsPlaying() const { return emitting_ || !particles_.empty(); }
    bool IsEmitting() const { return emitting_; }
    void Emit(int count);

    const std::vector<Particle>& Particles() const { return particles_; }
    size_t AliveCount() const { return particles_.size(); }
    // Colour and size of a particle at its age.
    Color ColorOf(const Particle& p) const;
    float SizeOf(const Particle& p) const;

    void Start() override;
    void Update(float dt) override;

private:
    std::vector<Particle> particles_;
    bool emitting_ = false;
    float cycleTime_ = 0;
    float rateAccumulator_ = 0;
};

} // namespace engine
