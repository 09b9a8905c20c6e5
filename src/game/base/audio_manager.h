// The game's sound effects through one audio source, with rate limits on the frequent ones,
// and the sound switch.
#pragma once
#include <array>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "game/base/singleton.h"

// Each Play method pairs a clip with either free playback or a slot list. Update must run every
// frame, because the limits are measured on the timer it advances.
class AudioManager : public SingletonBehaviour<AudioManager> {
public:
    // While this is null, every Play method does nothing.
    engine::AudioSource* MainSource = nullptr;
    const engine::AudioClip* ButtonClickClip = nullptr;
    const engine::AudioClip* CompleteLevelClip = nullptr;
    const engine::AudioClip* GemClip = nullptr;
    const engine::AudioClip* ConfettiClip = nullptr;
    const engine::AudioClip* SmallBallClip = nullptr;
    const engine::AudioClip* MediumBallClip = nullptr;
    const engine::AudioClip* BigBallClip = nullptr;
    const engine::AudioClip* MultiplierClip = nullptr;
    const engine::AudioClip* BucketFillClip = nullptr;
    // Change it through SoundOn and SoundOff, which also switch the source; setting it alone
    // leaves a playing clip running.
    bool isSoundsPlay = true;
    // Start times on the timer's clock. Five slots held for 0.1 each let at most five ball sounds
    // start within that span; a sixth is dropped, not delayed.
    std::array<float, 5> ballList{};
    std::array<float, 2> bucketList{};
    std::array<float, 5> multiplierList{};
    // Starts at 0 like the slots, so limited sounds stay silent until it passes 0.1.
    float timer = 0;

    void PlayButtonClick() { PlayUnlimited(ButtonClickClip); }
    void PlayCompleteLevel() { PlayUnlimited(CompleteLevelClip); }
    void PlayGem() { PlayUnlimited(GemClip); }
    void PlayConfetti() { PlayUnlimited(ConfettiClip); }
    void PlayMultiplier() { PlayLimited(multiplierList.data(), multiplierList.size(), MultiplierClip); }
    void PlayBucketFill() { PlayLimited(bucketList.data(), bucketList.size(), BucketFillClip); }
    // The three ball sizes share one list, so a burst of small balls can silence a big one.
    void PlaySmallBall() { PlayLimited(ballList.data(), ballList.size(), SmallBallClip); }
    void PlayMediumBall() { PlayLimited(ballList.data(), ballList.size(), MediumBallClip); }
    void PlayBigBall() { PlayLimited(ballList.data(), ballList.size(), BigBallClip); }
    void SoundOn();
    void SoundOff();
    void Reset() {}

    // Takes the first slot whose last start is more than `interval` ago.
    bool CanPlay(float* list, size_t count, float interval);

    void Update(float dt) override { timer += dt; }

private:
    void PlayUnlimited(const engine::AudioClip* clip);
    void PlayLimited(float* list, size_t count, const engine::AudioClip* clip);
};
