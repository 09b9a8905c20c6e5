// The game's sound effects, synthesised in code (no sound files ship with the game), looked up
// by the names of the game's clip fields.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine {

namespace clip_names {
inline constexpr const char* kButtonClick = "ButtonClickClip";
inline constexpr const char* kCompleteLevel = "CompleteLevelClip";
inline constexpr const char* kGem = "GemClip";
inline constexpr const char* kConfetti = "ConfettiClip";
inline constexpr const char* kSmallBall = "SmallBallClip";
inline constexpr const char* kMediumBall = "MediumBallClip";
inline constexpr const char* kBigBall = "BigBallClip";
inline constexpr const char* kMultiplier = "MultiplierClip";
inline constexpr const char* kBucketFill = "BucketFillClip";
inline constexpr std::array<const char*, 9> kAll = {kButtonClick, kCompleteLevel, kGem, kConfetti, kSmallBall,
                                                    kMediumBall, kBigBall, kMultiplier, kBucketFill};
} // namespace clip_names

class ClipLibrary {
public:
    ClipLibrary() = default;
    explicit ClipLibrary(std::vector<AudioClip> clips) : clips_(std::move(clips)) {}

    // Null for an unknown name.
    const AudioClip* Find(std::string_view name) const;
    const std::vector<AudioClip>& All() const { return clips_; }
    size_t Size() const { return clips_.size(); }
    void Add(AudioClip clip);

private:
    std::vector<AudioClip> clips_;
};

// Builds the nine effects (mono, at the given rate). Deterministic: same rate, same samples.
ClipLibrary SynthesizeClips(int sampleRate = 48000);

} // namespace engine
