// The SDL2_mixer backend: converts our PCM clips to the device format once, plays each one-shot on
// a free mixer channel (channels grow when all are busy) and halts a source's channels on Stop.
#pragma once
#include <memory>
#include <string>

#include "engine/audio/audio_backend.h"

namespace engine {

class SdlAudioBackend final : public AudioBackend {
public:
    // Opens the default sound device (SDL's audio subsystem is initialised here, not by the caller).
    // Null, with the reason in *error, when the machine has no usable device or one is open already.
    static std::unique_ptr<SdlAudioBackend> Open(std::string* error = nullptr);
    ~SdlAudioBackend() override;

    VoiceId Play(const AudioClip& clip, float volume, uint32_t group, double now) override;
    void StopGroup(uint32_t group) override;
    int PlayingCount(uint32_t group, double now) const override;
    void SetMasterVolume(float volume) override;
    float MasterVolume() const override;
    const char* Name() const override { return "sdl"; }

    int DeviceRate() const;
    int DeviceChannels() const;
    // Clips converted to the device format and kept for reuse.
    size_t CachedClipCount() const;
    int MixerChannels() const;

    struct Impl;

private:
    explicit SdlAudioBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
