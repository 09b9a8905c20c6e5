// The recording backend used when nothing may or can sound.
#include <algorithm>

#include "engine/audio/audio_backend.h"

namespace engine {

// Records plays without making a sound. The history in plays_ grows until Clear, while voices_
// holds just what may still be sounding and is pruned on the next play. There is no clock here:
// the caller's time decides whether a voice has ended.
VoiceId NullAudioBackend::Play(const AudioClip& clip, float volume, uint32_t group, double now) {
    if (clip.Empty()) return 0;
    VoiceId id = nextVoice_++;
    plays_.push_back({clip.Name(), volume, now, group, id});
    // Finished voices are dropped lazily so the list stays as short as what overlaps.
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [&](const Voice& v) { return v.stopped || v.end <= now; }),
                  voices_.end());
    // A 0.5 s clip started at 2.0 ends at 2.5: it counts at 2.4 but no longer at 2.5.
    voices_.push_back({id, group, now + clip.Duration(), false});
    return id;
}

void NullAudioBackend::StopGroup(uint32_t group) {
    bool any = false;
    for (auto& v : voices_)
        if (v.group == group && !v.stopped) {
            v.stopped = true;
            any = true;
        }
    // Counts calls that stopped something, not voices: three voices stopped together add one.
    if (any) ++stops_;
}

int NullAudioBackend::PlayingCount(uint32_t group, double now) const {
    int n = 0;
    for (auto& v : voices_)
        if (!v.stopped && v.end > now && (group == 0 || v.group == group)) ++n;
    return n;
}

void NullAudioBackend::SetMasterVolume(float volume) { master_ = std::clamp(volume, 0.0f, 1.0f); }

int NullAudioBackend::CountOf(const std::string& clipName) const {
    return static_cast<int>(std::count_if(plays_.begin(), plays_.end(),
                                          [&](const PlayRecord& p) { return p.clip == clipName; }));
}

void NullAudioBackend::Clear() {
    plays_.clear();
    voices_.clear();
    // The voice counter and master volume are kept, so ids are not reused after a clear.
    stops_ = 0;
}

} // namespace engine
