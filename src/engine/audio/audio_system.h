// The world's sound service: owns the backend and the synthesised clip library; audio sources and
// game code reach it through the world.
#pragma once
#include <memory>

#include "engine/audio/audio_backend.h"
#include "engine/audio/clip_library.h"
#include "engine/core/world.h"

namespace engine {

class AudioSystem : public System {
public:
    // Without a backend sounds are recorded, not played (headless runs, tests).
    explicit AudioSystem(std::unique_ptr<AudioBackend> backend = nullptr);
    ~AudioSystem() override;

    // The system of the given world; null when none was added.
    static AudioSystem* Of(const World& world) { return world.GetSystem<AudioSystem>(); }

    AudioBackend& Backend() { return *backend_; }
    // The backend as the recorder it is in headless runs; null when sounds really play.
    NullAudioBackend* Recorder() { return dynamic_cast<NullAudioBackend*>(backend_.get()); }
    // Swaps the backend (the window opens after the world exists); what played is cut off.
    void SetBackend(std::unique_ptr<AudioBackend> backend);

    // The game's effects, synthesised on first use.
    const ClipLibrary& Clips();

    // Group ids for sources: unique for the life of the process, never 0.
    static uint32_t NewGroup();

private:
    std::unique_ptr<AudioBackend> backend_;
    std::unique_ptr<ClipLibrary> clips_;
};

} // namespace engine
