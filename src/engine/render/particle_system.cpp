// Particle emission and simulation.
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/core/world.h"

namespace engine {

void ParticleSystem::Start() {
    if (playOnStart) Play();
}

// Restarts the cycle and drops any carried fraction, but particles still alive stay.
void ParticleSystem::Play() {
    emitting_ = true;
    cycleTime_ = 0;
    rateAccumulator_ = 0;
    if (burstCount > 0) Emit(burstCount);
}

void ParticleSystem::Stop(bool clear) {
    emitting_ = false;
    if (clear) particles_.clear();
}

void ParticleSystem::Emit(int count) {
    Node* node = GetNode();
    Vec3 origin = node ? node->Position() : Vec3(0);
    Quat rot = node ? node->Rotation() : Identity();
    Random& rng = GetWorld().GetRandom();
    // A direction too short to normalize falls back to world up, ignoring the node's rotation.
    Vec3 axis = glm::length(direction) > 1e-6f ? glm::normalize(rot * direction) : Vec3(0, 1, 0);
    // Any vector not parallel to the axis builds the cone's frame.
    Vec3 side = std::fabs(axis.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
    Vec3 u = glm::normalize(glm::cross(axis, side)), v = glm::cross(axis, u);
    // At 0 degrees every particle follows the axis; at 180 the cosine is -1 and the cap is the
    // whole sphere.
    float cosMax = std::cos(std::clamp(spreadDegrees, 0.0f, 180.0f) * kDeg2Rad);
    // Once maxParticles are alive, the rest of the request is dropped, not queued.
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
        // Uniform over the spherical cap around the axis.
        float cz = 1.0f - rng.Range(0.0f, 1.0f) * (1.0f - cosMax);
        float sz = std::sqrt(std::max(0.0f, 1 - cz * cz));
        float phi = rng.Range(0.0f, 6.2831853f);
        Vec3 dir = axis * cz + u * (sz * std::cos(phi)) + v * (sz * std::sin(phi));
        Particle p;
        p.position = origin;
        if (shapeRadius > 0) {
            Vec3 off(rng.Range(-1.0f, 1.0f), rng.Range(-1.0f, 1.0f), rng.Range(-1.0f, 1.0f));
            // Offsets outside the unit ball are pulled onto its surface.
            if (glm::length(off) > 1) off = glm::normalize(off);
            p.position += off * shapeRadius;
        }
        p.velocity = dir * startSpeed * (1.0f + speedJitter * rng.Range(-1.0f, 1.0f));
        // The minimum keeps the age / lifetime divisions valid even when jitter takes the lifetime
        // to zero or below.
        p.lifetime = std::max(0.01f, lifetime * (1.0f + lifetimeJitter * rng.Range(-1.0f, 1.0f)));
        p.size = startSize;
        particles_.push_back(p);
    }
}

Color ParticleSystem::ColorOf(const Particle& p) const {
    return Color::Lerp(startColor, endColor, std::clamp(p.age / p.lifetime, 0.0f, 1.0f));
}

float ParticleSystem::SizeOf(const Particle& p) const {
    // A negative endSize means the size stays constant.
    if (endSize < 0) return p.size;
    float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    return p.size + (endSize - p.size) * t;
}

void ParticleSystem::Update(float dt) {
    if (dt <= 0) return;
    if (emitting_) {
        cycleTime_ += dt;
        if (rate > 0) {
            rateAccumulator_ += rate * dt;
            // Only whole particles are emitted and the fraction is carried over: at rate 10 and dt
            // 0.25 the sum is 2.5, so 2 come out now and 3 on the next step.
            int n = static_cast<int>(rateAccumulator_);
            rateAccumulator_ -= static_cast<float>(n);
            Emit(n);
        }
        if (cycleTime_ >= duration) {
            if (loop) {
                // Subtracting instead of resetting keeps the overshoot, so cycles do not drift.
                cycleTime_ -= duration;
                if (burstCount > 0) Emit(burstCount);
            } else {
                emitting_ = false;
            }
        }
    }
    // Particles emitted above also move and age in this step. Velocity is updated first, so the
    // new position already includes this step's gravity.
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
    }
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [](const Particle& p) { return p.age >= p.lifetime; }),
                     particles_.end());
}

} // namespace engine
