// Sound rate limits and the sound switch; vibration spacing and the switch.
#include <gtest/gtest.h>

#include "engine/audio/audio_system.h"
#include "engine/audio/clip_library.h"
#include "engine/haptics/haptics.h"
#include "game/base/audio_manager.h"
#include "game/base/haptic_manager.h"

namespace {
// Sets up a bare world with only the audio and haptic systems and one node for each manager. The
// tests call the managers and read what got through from the recorder and the pulse counters; time
// passes only when a test runs frames. The world has to stay the first member, because the two
// systems below are created from it.
struct Fixture : ::testing::Test {
    engine::World world;
    engine::AudioSystem* audio = world.AddSystem<engine::AudioSystem>();
    engine::Haptics* haptics = world.AddSystem<engine::Haptics>();
    AudioManager* am = nullptr;
    HapticManager* hm = nullptr;
    void SetUp() override {
        engine::Node* n = world.CreateNode("AudioManager");
        auto* src = n->AddComponent<engine::AudioSource>();
        am = n->AddComponent<AudioManager>();
        // The source and the clips are wired by hand, before a test asks for a sound.
        am->MainSource = src;
        am->MultiplierClip = audio->Clips().Find(engine::clip_names::kMultiplier);
        am->ButtonClickClip = audio->Clips().Find(engine::clip_names::kButtonClick);
        hm = world.CreateNode("HapticManager")->AddComponent<HapticManager>();
    }
    int Plays(const char* name) { return audio->Recorder()->CountOf(name); }
};
} // namespace

TEST_F(Fixture, SixMultiplierSoundsInOneFrameFivePlayUntilTheOldestIsOlderThanATenth) {
    world.RunFrames(12);  // 0.2 s: past the first tenth in which no limited sound can start
    for (int i = 0; i < 6; ++i) am->PlayMultiplier();
    EXPECT_EQ(Plays(engine::clip_names::kMultiplier), 5);
    world.RunFrames(3);  // 0.05 s later: still within the tenth
    am->PlayMultiplier();
    EXPECT_EQ(Plays(engine::clip_names::kMultiplier), 5);
    // Seven frames, about 0.117 s, now separate this call from the first five sounds. They are
    // older than a tenth, so there is room for a sixth.
    world.RunFrames(4);
    am->PlayMultiplier();
    EXPECT_EQ(Plays(engine::clip_names::kMultiplier), 6);
}

TEST_F(Fixture, NothingLimitedPlaysInTheFirstTenthAndSwitchedOffSoundsAreDropped) {
    am->PlayMultiplier();
    EXPECT_EQ(Plays(engine::clip_names::kMultiplier), 0);
    am->SoundOff();
    EXPECT_FALSE(am->MainSource->Enabled());
    am->PlayButtonClick();
    // Switched on again before the frame runs, so a click that had been kept while the sound was
    // off would show up in the count.
    am->SoundOn();
    world.RunFrames(1);
    EXPECT_EQ(Plays(engine::clip_names::kButtonClick), 0);  // not played later either
    am->PlayButtonClick();
    am->PlayButtonClick();
    EXPECT_EQ(Plays(engine::clip_names::kButtonClick), 2);  // unlimited
}

TEST_F(Fixture, PulsesCloserThanFiftyMillisecondsAreLostAndResetRestartsTheWait) {
    world.RunFrames(6);  // 0.1 s
    hm->LightImpact();
    // 0.03 s after the accepted pulse is under the 0.05 s spacing, so this one is lost.
    world.Frame(0.03f);
    hm->LightImpact();
    EXPECT_EQ(haptics->CountOf(engine::HapticPulse::Light), 1);
    // Now 0.06 s after the accepted pulse but only 0.03 s after the lost one: a lost pulse does
    // not restart the wait.
    world.Frame(0.03f);
    hm->LightImpact();
    EXPECT_EQ(haptics->CountOf(engine::HapticPulse::Light), 2);
    world.Frame(0.1f);
    // 0.1 s had passed, enough for a pulse, but Reset counts from now and the next one is lost.
    hm->Reset();
    hm->LightImpact();
    EXPECT_EQ(haptics->CountOf(engine::HapticPulse::Light), 2);
    // Gets past the spacing after Reset, so the switch alone stops the heavy pulse.
    world.Frame(0.06f);
    hm->HapticOff();
    hm->HeavyImpact();
    EXPECT_EQ(haptics->Total(), 2);
    hm->HapticOn();
    // Plays in the same frame as the dropped one, which therefore used up no spacing.
    hm->HeavyImpact();
    EXPECT_EQ(haptics->CountOf(engine::HapticPulse::Heavy), 1);
}
