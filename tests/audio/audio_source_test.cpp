// Audio sources over the recording backend: what is recorded, overlapping one-shots, and how
// disabling a source (or its node) stops and blocks sound. Also the clip's PCM conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"

using namespace engine;

namespace {
// The length is cut to whole frames before it is multiplied by the channels, so no partial frame
// arises: 0.1 s gives 4800 frames, 9600 samples in stereo. The sine peaks at 0.5, well below full
// scale.
AudioClip Tone(const char* name, double seconds, int channels = 1) {
    std::vector<float> s(static_cast<size_t>(seconds * 48000) * static_cast<size_t>(channels));
    for (size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * std::sin(static_cast<float>(i) * 0.05f);
    return AudioClip(name, std::move(s), channels, 48000);
}

// Members are built in the order they stand, and the order matters: the system and the nodes need
// the world, the recorder needs the system, and the source needs its node. GoogleTest builds a new
// fixture for each test, so no plays carry over.
struct AudioFixture : ::testing::Test {
    World world;
    AudioSystem* audio = world.AddSystem<AudioSystem>();
    NullAudioBackend* rec = audio->Recorder();
    Node* parent = world.CreateNode("sounds");
    Node* node = world.CreateNode("main source", parent);
    AudioSource* source = node->AddComponent<AudioSource>();
    AudioClip click = Tone("click", 0.1);
    // The recorder is asked about a moment in world time, so voices end when world.Frame advances,
    // not as real time passes.
    double Now() const { return world.GetTime().time; }
};
} // namespace

TEST_F(AudioFixture, PlaysAreRecordedWithClipVolumeTimeAndSource) {
    ASSERT_NE(rec, nullptr);  // without a backend the system records
    // 0.25 is exact in binary, so the recorded time can be compared as a double without a rounding
    // gap from the float step.
    world.Frame(0.25f);
    ASSERT_TRUE(source->PlayOneShot(click, 0.5f));
    source->SetVolume(0.5f);
    ASSERT_TRUE(source->PlayOneShot(click, 0.8f));
    // The clip volume is limited to 1 before the source volume applies: 3.0 becomes 1.0, times 0.5
    // gives the 0.5 expected below, not 1.5.
    ASSERT_TRUE(source->PlayOneShot(click, 3.0f));  // louder than full is full
    ASSERT_EQ(rec->Plays().size(), 3u);
    const PlayRecord& a = rec->Plays()[0];
    EXPECT_EQ(a.clip, "click");
    EXPECT_FLOAT_EQ(a.volume, 0.5f);
    EXPECT_DOUBLE_EQ(a.time, 0.25);
    EXPECT_EQ(a.group, source->Group());
    EXPECT_FLOAT_EQ(rec->Plays()[1].volume, 0.4f);  // clip volume × source volume
    EXPECT_FLOAT_EQ(rec->Plays()[2].volume, 0.5f);
    EXPECT_EQ(rec->CountOf("click"), 3);
    EXPECT_EQ(rec->CountOf("other"), 0);
}

// Timeline with the 0.1 s clip: three voices start at 0 and a fourth at 0.05. At 0.11 the first
// three are over and the fourth, ending at 0.15, still sounds; at 0.21 none does. The play records
// outlive the voices, hence four at the end.
TEST_F(AudioFixture, OneShotsOverlapUntilEachClipEnds) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(source->PlayOneShot(click));
    EXPECT_EQ(source->PlayingCount(), 3);
    world.Frame(0.05f);
    source->PlayOneShot(click);
    EXPECT_EQ(source->PlayingCount(), 4);
    world.Frame(0.06f);  // the first three (0.1 s long) are over
    EXPECT_EQ(source->PlayingCount(), 1);
    world.Frame(0.1f);
    EXPECT_EQ(source->PlayingCount(), 0);
    EXPECT_EQ(rec->Plays().size(), 4u);
}

TEST_F(AudioFixture, EverySourceStopsOnlyItsOwnVoices) {
    AudioSource* other = world.CreateNode("other")->AddComponent<AudioSource>();
    ASSERT_NE(other->Group(), source->Group());
    source->PlayOneShot(click);
    other->PlayOneShot(click);
    other->PlayOneShot(click);
    source->Stop();
    EXPECT_EQ(source->PlayingCount(), 0);
    EXPECT_EQ(other->PlayingCount(), 2);
    EXPECT_EQ(rec->PlayingCount(0, Now()), 2);  // group 0: all voices
}

// Runs the same steps through three switches: the component, its node and the node's parent. The
// last shows that a source also obeys an ancestor it does not sit on.
TEST_F(AudioFixture, DisablingStopsWhatPlaysAndBlocksNewPlaysUntilEnabled) {
    struct Case {
        const char* how;
        std::function<void(AudioFixture&, bool)> set;
    } cases[] = {
        {"component", [](AudioFixture& f, bool on) { f.source->SetEnabled(on); }},
        {"node", [](AudioFixture& f, bool on) { f.node->SetActive(on); }},
        {"parent", [](AudioFixture& f, bool on) { f.parent->SetActive(on); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Resets the recorder so that the exact counts below hold in each round, including the
        // stop made at the end of the previous one.
        rec->Clear();
        source->PlayOneShot(click);
        source->PlayOneShot(click);
        ASSERT_EQ(rec->PlayingCount(source->Group(), Now()), 2);

        c.set(*this, false);
        EXPECT_EQ(rec->PlayingCount(source->Group(), Now()), 0);
        // Two voices are silenced by a single stop, as it addresses the group and not the voices
        // one by one.
        EXPECT_EQ(rec->StopCount(), 1);
        EXPECT_FALSE(source->PlayOneShot(click));
        EXPECT_EQ(rec->Plays().size(), 2u);  // nothing recorded while off, nothing replayed later

        c.set(*this, true);
        EXPECT_TRUE(source->PlayOneShot(click));
        EXPECT_EQ(rec->PlayingCount(source->Group(), Now()), 1);
        EXPECT_EQ(rec->Plays().size(), 3u);
        source->Stop();
    }
}

TEST_F(AudioFixture, DestroyingTheSourceStopsItsSound) {
    source->PlayOneShot(click);
    // Taken beforehand, because the source goes with its node and must not be read afterwards.
    uint32_t group = source->Group();
    world.Destroy(node);
    // Far shorter than the 0.1 s clip, so silence after this frame comes from the destruction and
    // not from the clip running out.
    world.Frame(0.01f);
    EXPECT_EQ(rec->PlayingCount(group, Now()), 0);
}

TEST_F(AudioFixture, NothingPlaysWithoutAClipOrAnAudioSystem) {
    EXPECT_FALSE(source->PlayOneShot(AudioClip()));
    // The cast gives the null a clip pointer type, which selects the pointer form of PlayOneShot
    // over the one taking a clip.
    EXPECT_FALSE(source->PlayOneShot(static_cast<const AudioClip*>(nullptr)));
    EXPECT_TRUE(rec->Plays().empty());

    World bare;  // a world without sound: sources stay quiet, never crash
    AudioSource* s = bare.CreateNode("n")->AddComponent<AudioSource>();
    EXPECT_EQ(AudioSystem::Of(bare), nullptr);
    EXPECT_FALSE(s->PlayOneShot(click));
    s->Stop();
    EXPECT_EQ(s->PlayingCount(), 0);
}

TEST_F(AudioFixture, TheWorldsSystemIsReachableAndItsBackendSwappable) {
    EXPECT_EQ(AudioSystem::Of(world), audio);
    EXPECT_EQ(AudioSystem::Of(source->GetWorld()), audio);
    EXPECT_NE(audio->Clips().Find("ButtonClickClip"), nullptr);
    source->PlayOneShot(click);
    // From here on rec is only compared as an address, never followed, since the backend it
    // pointed to has been replaced.
    audio->SetBackend(std::make_unique<NullAudioBackend>());
    EXPECT_NE(audio->Recorder(), rec);
    EXPECT_EQ(audio->Recorder()->Plays().size(), 0u);
    EXPECT_TRUE(source->PlayOneShot(click));
    EXPECT_EQ(audio->Recorder()->Plays().size(), 1u);
}

TEST(AudioClip, ConvertsInt16AndKeepsWholeFrames) {
    const int16_t pcm[] = {0, 16384, -32768, 32767, -16384, 1};
    // Six samples in two channels make three frames. Reading divides by 32768, so 16384 becomes
    // 0.5 and -32768 becomes -1.
    AudioClip stereo = AudioClip::FromInt16("s", pcm, 6, 2, 22050);
    EXPECT_EQ(stereo.FrameCount(), 3u);
    EXPECT_DOUBLE_EQ(stereo.Duration(), 3.0 / 22050);
    EXPECT_FLOAT_EQ(stereo.Samples()[1], 0.5f);
    EXPECT_FLOAT_EQ(stereo.Samples()[2], -1.0f);
    EXPECT_FLOAT_EQ(stereo.Peak(), 1.0f);
    std::vector<int16_t> back = stereo.ToInt16();
    // Writing scales by 32767 and rounds: 0.5 gives 16383.5, which goes up to 16384. The differing
    // scales are why 32767 comes back as 32766.
    EXPECT_EQ(back[1], 16384);
    EXPECT_EQ(back[2], -32767);  // symmetric scaling: -1 maps to -32767
    EXPECT_EQ(back[3], 32766);

    AudioClip odd("odd", {0.1f, 0.2f, 0.3f}, 2, 48000);  // a trailing half frame cannot play
    EXPECT_EQ(odd.Samples().size(), 2u);
    // Values beyond full scale are clamped before conversion; without that they would not fit 16
    // bits.
    AudioClip loud("loud", {2.0f, -3.0f}, 1, 48000);
    EXPECT_EQ(loud.ToInt16(), (std::vector<int16_t>{32767, -32767}));
}

TEST(AudioClip, ACopyIsANewClipToTheMixerAMoveIsNot) {
    AudioClip a = Tone("a", 0.01);
    AudioClip b = a;
    EXPECT_NE(a.Id(), b.Id());
    EXPECT_EQ(a.Samples(), b.Samples());
    // Read before the move, since b is a moved-from object afterwards.
    uint64_t id = b.Id();
    AudioClip c = std::move(b);
    EXPECT_EQ(c.Id(), id);
}
