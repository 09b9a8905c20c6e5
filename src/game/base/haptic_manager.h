// Vibration feedback, at most one pulse per 0.05 s, and the vibration switch.
#pragma once
#include "engine/haptics/haptics.h"
#include "game/base/singleton.h"

class HapticManager : public SingletonBehaviour<HapticManager> {
public:
    // Checked by Pulse alone: switching it off leaves waitTimer counting.
    bool isHapticPlay = true;
    // Seconds since the last accepted pulse. It starts at 0, so pulses are dropped at first too:
    // at 0.016 s a frame, three updates give 0.048, still too early, and the fourth gives 0.064,
    // which passes.
    float waitTimer = 0;

    virtual void LightImpact() { Pulse(engine::HapticPulse::Light); }
    virtual void Selection() { Pulse(engine::HapticPulse::Selection); }
    virtual void MediumImpact() { Pulse(engine::HapticPulse::Medium); }
    virtual void HeavyImpact() { Pulse(engine::HapticPulse::Heavy); }
    virtual void Failure() { Pulse(engine::HapticPulse::Failure); }
    virtual void Success() { Pulse(engine::HapticPulse::Success); }
    virtual void Warning() { Pulse(engine::HapticPulse::Warning); }
    void HapticOn() { isHapticPlay = true; }
    void HapticOff() { isHapticPlay = false; }
    void Reset() { waitTimer = 0; }

    void Awake() override;
    void Update(float dt) override { waitTimer += dt; }

private:
    void Pulse(engine::HapticPulse type);
};
