// PCM helpers of AudioClip.
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace engine {

// Builds, copies and measures PCM clips held in memory. Construction forces at least one channel,
// a rate of at least 1 and whole frames, which the later arithmetic relies on. One atomic counter
// numbers the clips, and caches key on that number, so it must change whenever a clip gets new
// samples by copying.
uint64_t AudioClip::NextId() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

AudioClip::AudioClip(std::string name, std::vector<float> samples, int channels, int sampleRate)
    : name_(std::move(name)), samples_(std::move(samples)), channels_(channels < 1 ? 1 : channels),
      sampleRate_(sampleRate < 1 ? 1 : sampleRate), id_(NextId()) {
    // A trailing partial frame cannot be played; drop it rather than let backends read past it.
    samples_.resize(samples_.size() - samples_.size() % static_cast<size_t>(channels_));
}

AudioClip AudioClip::FromInt16(std::string name, const int16_t* samples, size_t sampleCount, int channels,
                               int sampleRate) {
    std::vector<float> f(samples ? sampleCount : 0);
    // Dividing by 32768 maps -32768 to exactly -1 and keeps 32767 just below 1.
    for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<float>(samples[i]) / 32768.0f;
    return AudioClip(std::move(name), std::move(f), channels, sampleRate);
}

AudioClip::AudioClip(const AudioClip& o)
    : name_(o.name_), samples_(o.samples_), channels_(o.channels_), sampleRate_(o.sampleRate_), id_(NextId()) {}

AudioClip& AudioClip::operator=(const AudioClip& o) {
    if (this != &o) {
        name_ = o.name_;
        samples_ = o.samples_;
        channels_ = o.channels_;
        sampleRate_ = o.sampleRate_;
        // Keeping the old id would let a backend's cache go on serving the replaced samples.
        id_ = NextId();
    }
    return *this;
}

float AudioClip::Peak() const {
    float p = 0;
    for (float s : samples_) p = std::max(p, std::fabs(s));
    return p;
}

float AudioClip::Rms() const {
    if (samples_.empty()) return 0;
    double sum = 0;
    for (float s : samples_) sum += static_cast<double>(s) * s;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(samples_.size())));
}

std::vector<int16_t> AudioClip::ToInt16() const {
    std::vector<int16_t> out(samples_.size());
    for (size_t i = 0; i < out.size(); ++i) {
        // Scaling by 32767, not 32768, keeps +1.0 inside the 16-bit range; -1.0 becomes -32767.
        float s = std::clamp(samples_[i], -1.0f, 1.0f) * 32767.0f;
        out[i] = static_cast<int16_t>(std::lround(s));
    }
    return out;
}

} // namespace engine
