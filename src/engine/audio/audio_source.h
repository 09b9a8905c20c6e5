// A component that plays one-shot clips through the world's audio system. Disabling it (or its
// node) stops everything it started, and a disabled source plays nothing.
#pragma once
#include <cstdint>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"

namespace engine {

class AudioSource : public Component {
public:
    AudioSource();

    // Starts the clip over whatever this source already plays, at volume × the source's volume.
    // False when nothing started: source disabled or inactive, no audio system, empty clip.
    bool PlayOneShot(const AudioClip& clip, float volume = 1.0f);
    // Null-safe form for clip fields the stage design may leave unset.
    bool PlayOneShot(const AudioClip* clip, float volume = 1.0f) { return clip && PlayOneShot(*clip, volume); }
    void Stop();
    // Copies of clips this source started that are still sounding.
    int PlayingCount() const;

    float Volume() const { return volume_; }
    void SetVolume(float v);
    uint32_t Group() const { return group_; }

    void OnDisable() override { Stop(); }

private:
    uint32_t group_;
    float volume_ = 1.0f;
};

} // namespace engine
