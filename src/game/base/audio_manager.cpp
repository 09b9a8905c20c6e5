/*
 * Switches sound on and off and starts clips on the one source, directly or through a list of
 * recent start times that limits how often they sound.
 */
#include "game/base/audio_manager.h"

void AudioManager::SoundOn() {
    isSoundsPlay = true;
    if (MainSource) MainSource->SetEnabled(true);
}

void AudioManager::SoundOff() {
    isSoundsPlay = false;
    if (MainSource) MainSource->SetEnabled(false);  // also stops what is playing
}

bool AudioManager::CanPlay(float* list, size_t count, float interval) {
    for (size_t i = 0; i < count; ++i) {
        // With interval 0.1 and timer 1.0, a slot last used at 0.95 is still busy, one at 0.85 is
        // free.
        if (list[i] + interval < timer) {
            list[i] = timer;
            return true;
        }
    }
    return false;
}

void AudioManager::PlayUnlimited(const engine::AudioClip* clip) {
    if (!isSoundsPlay || !MainSource) return;
    MainSource->PlayOneShot(clip);
}

void AudioManager::PlayLimited(float* list, size_t count, const engine::AudioClip* clip) {
    if (!isSoundsPlay || !MainSource) return;
    // Checked after the mute test, so a muted sound uses up no slot.
    if (!CanPlay(list, count, 0.1f)) return;
    MainSource->PlayOneShot(clip);
}
