// A sound effect held in memory as PCM: interleaved float samples in [-1, 1] at its own rate.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
    AudioClip() : id_(NextId()) {}
    AudioClip(std::string name, std::vector<float> samples, int channels, int sampleRate);
    // From 16-bit integer PCM (what most sound data comes as).
    static AudioClip FromInt16(std::string name, const int16_t* samples, size_t sampleCount, int channels,
                               int sampleRate);

    // A copy is a different clip to the mixer (its own cache entry); a move keeps the identity.
    AudioClip(const AudioClip& o);
    AudioClip& operator=(const AudioClip& o);
    AudioClip(AudioClip&&) noexcept = default;
    AudioClip& operator=(AudioClip&&) noexcept = default;

    const std::string& Name() const { return name_; }
    const std::vector<float>& Samples() const { return samples_; }
    int Channels() const { return channels_; }
    int SampleRate() const { return sampleRate_; }
    size_t FrameCount() const { return channels_ > 0 ? samples_.size() / static_cast<size_t>(channels_) : 0; }
    double Duration() const { return sampleRate_ > 0 ? static_cast<double>(FrameCount()) / sampleRate_ : 0.0; }
    bool Empty() const { return FrameCount() == 0; }
    // Largest absolute sample value.
    float Peak() const;
    // Root mean square over all samples.
    float Rms() const;
    // Clamped and rounded to 16-bit integers.
    std::vector<int16_t> ToInt16() const;
    // Process-unique identity, used by backends to cache converted data.
    uint64_t Id() const { return id_; }

private:
    static uint64_t NextId();
    std::string name_;
    std::vector<float> samples_;
    int channels_ = 1;
    int sampleRate_ = 48000;
    uint64_t id_;
};

} // namespace engine
