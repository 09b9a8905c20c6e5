// AudioSource: the enabled flag gates playing; disabling cuts off what plays.
#include "engine/audio/audio_source.h"

#include <algorithm>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

// Plays clips through the world's audio system under a group number drawn once per source, so
// stopping and counting touch this source's voices alone. The world is looked up on every call,
// and a missing system means silence, not an error.
AudioSource::AudioSource() : group_(AudioSystem::NewGroup()) {}

bool AudioSource::PlayOneShot(const AudioClip& clip, float volume) {
    if (!ActiveAndEnabled() || clip.Empty()) return false;
    World& w = GetWorld();
    AudioSystem* sys = AudioSystem::Of(w);
    if (!sys) {
        // Static, so the warning appears once per process, not once per source.
        static bool warned = false;
        if (!warned) Log::Warning("audio: no audio system in the world; \"", clip.Name(), "\" is not played");
        warned = true;
        return false;
    }
    // Only the argument needs clamping here: 2.0 on a source at 0.5 plays at 0.5.
    float v = std::clamp(volume, 0.0f, 1.0f) * volume_;
    return sys->Backend().Play(clip, v, group_, w.GetTime().time) != 0;
}

void AudioSource::Stop() {
    if (!GetNode()) return;
    if (AudioSystem* sys = AudioSystem::Of(GetWorld())) sys->Backend().StopGroup(group_);
}

int AudioSource::PlayingCount() const {
    if (!GetNode()) return 0;
    World& w = GetWorld();
    AudioSystem* sys = AudioSystem::Of(w);
    return sys ? sys->Backend().PlayingCount(group_, w.GetTime().time) : 0;
}

void AudioSource::SetVolume(float v) { volume_ = std::clamp(v, 0.0f, 1.0f); }

} // namespace engine
