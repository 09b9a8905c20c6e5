// Clock values of the running world. Headless runs advance them by simulated time only.
#pragma once
#include <cstdint>

namespace engine {

struct Time {
    static constexpr float kFixedStep = 0.02f;

    float deltaTime = 0;          // this frame's time; the fixed step while a physics step runs
    float frameDeltaTime = 0;     // this frame's time, also inside physics steps
    float fixedDeltaTime = kFixedStep;
    double time = 0;              // game time since the world started
    double realtimeSinceStartup = 0;  // real (unscaled) time; simulated in headless runs
    int64_t frameCount = 0;
    int64_t physicsStepCount = 0;
    int targetFrameRate = -1;     // -1: as fast as the platform allows
    bool inPhysicsStep = false;
    // Where the tick count starts. A real device's is the uptime; headless runs derive it from
    // their seed, since their clock is simulated and would otherwise start every run the same.
    int64_t tickStartMs = 0;
    double realDeltaTime = 0;  // real seconds of this frame, as the platform measured them
    // Milliseconds as the platform's tick count.
    int64_t TickCount() const { return tickStartMs + static_cast<int64_t>(realtimeSinceStartup * 1000.0); }
};

// The game-time step of a drawn frame that took `realSeconds`: never more than two physics steps
// worth, so a machine that cannot keep up slows the game down instead of spending ever longer
// frames catching up (a 0.1 s clamp allowed five steps, and frame rates fell apart).
inline float PlayableFrameStep(double realSeconds, float fixedStep = Time::kFixedStep) {
    const double cap = 2.0 * fixedStep;
    return static_cast<float>(realSeconds < 0 ? 0 : (realSeconds < cap ? realSeconds : cap));
}

} // namespace engine
