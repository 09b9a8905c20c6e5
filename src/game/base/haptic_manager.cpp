#include "game/base/haptic_manager.h"

#include "engine/core/log.h"

void HapticManager::Awake() {
    SingletonBehaviour<HapticManager>::Awake();
    // The desktop has no phone haptics engine to prepare; controllers are opened on first pulse.
    engine::Log::Debug("HapticManager: haptics ready");
}

void HapticManager::Pulse(engine::HapticPulse type) {
    if (!isHapticPlay || waitTimer < 0.05f) return;  // dropped, not queued
    if (auto* h = engine::Haptics::Of(GetWorld())) h->Pulse(type);
    waitTimer = 0;
}
