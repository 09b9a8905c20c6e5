// Backend ownership and access from the world.
#include "engine/audio/audio_system.h"

#include <atomic>

namespace engine {

// Owns the backend and puts a recorder in place of a null one, both here and in SetBackend, so
// Backend() can dereference without a check.
AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend)
    : backend_(backend ? std::move(backend) : std::make_unique<NullAudioBackend>()) {}

AudioSystem::~AudioSystem() = default;

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
    backend_ = backend ? std::move(backend) : std::make_unique<NullAudioBackend>();
}

const ClipLibrary& AudioSystem::Clips() {
    if (!clips_) clips_ = std::make_unique<ClipLibrary>(SynthesizeClips());
    return *clips_;
}

uint32_t AudioSystem::NewGroup() {
    static std::atomic<uint32_t> next{1};
    // Starts at 1 because PlayingCount reads group 0 as every group.
    return next.fetch_add(1, std::memory_order_relaxed);
}

} // namespace engine
