// Where sounds go: the mixer interface, the recording null backend (headless runs, tests, machines
// without a sound device) and the factory that picks the best backend the machine offers.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine {

// A voice is one playing copy of a clip; a group is everything one source started.
using VoiceId = uint64_t;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Starts the clip (overlapping whatever already plays). `now` is the world's game time,
    // recorded by backends that keep a history. Returns 0 when nothing could start.
    virtual VoiceId Play(const AudioClip& clip, float volume, uint32_t group, double now) = 0;
    // Silences every voice the group started.
    virtual void StopGroup(uint32_t group) = 0;
    // Voices of the group still sounding (all groups for group 0).
    virtual int PlayingCount(uint32_t group, double now) const = 0;
    // Scales every voice, including those playing now.
    virtual void SetMasterVolume(float volume) = 0;
    virtual float MasterVolume() const = 0;
    // "null" or "sdl".
    virtual const char* Name() const = 0;
};

// One recorded play of the null backend.
struct PlayRecord {
    std::string clip;
    float volume = 0;
    double time = 0;
    uint32_t group = 0;
    VoiceId voice = 0;
};

// Plays nothing, remembers everything: what was started, when, how loud, and what was stopped.
// A voice counts as sounding from its start for the clip's duration unless its group was stopped.
class NullAudioBackend final : public AudioBackend {
public:
    VoiceId Play(const AudioClip& clip, float volume, uint32_t group, double now) override;
    void StopGroup(uint32_t group) override;
    int PlayingCount(uint32_t group, double now) const override;
    void SetMasterVolume(float volume) override;
    float MasterVolume() const override { return master_; }
    const char* Name() const override { return "null"; }

    const std::vector<PlayRecord>& Plays() const { return plays_; }
    // Plays of one clip, by name.
    int CountOf(const std::string& clipName) const;
    int StopCount() const { return stops_; }
    void Clear();

private:
    struct Voice {
        VoiceId id;
        uint32_t group;
        double end;
        bool stopped;
    };
    std::vector<PlayRecord> plays_;
    std::vector<Voice> voices_;
    VoiceId nextVoice_ = 1;
    int stops_ = 0;
    float master_ = 1;
};

// The SDL mixer when a sound device opens, else the null backend with one log line. Never fails.
// `preferNull` skips the device (headless runs).
std::unique_ptr<AudioBackend> CreateAudioBackend(bool preferNull = false);

} // namespace engine
