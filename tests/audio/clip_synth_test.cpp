// The synthesised effects: the game's names, sensible lengths, no clipping, no clicks at the
// edges, audible, and different from each other.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/audio/clip_library.h"

using namespace engine;

namespace {
// Zero crossings per second: a rough pitch for comparing tones.
double CrossingRate(const AudioClip& c) {
    int n = 0;
    const auto& s = c.Samples();
    // Counts changes of sign, with zero taken as positive. A pure tone crosses twice per cycle, so
    // 440 Hz gives about 880 per second; the rate is good for ranking clips, not for reading off a
    // frequency.
    for (size_t i = 1; i < s.size(); ++i)
        if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
    return n / c.Duration();
}

// Normalised by both energies, so loudness does not matter: 1 means the same shape, -1 the same
// shape inverted, near 0 unrelated. Only the span of the shorter clip is compared, sample against
// sample with no shift.
double Correlation(const AudioClip& a, const AudioClip& b) {
    size_t n = std::min(a.Samples().size(), b.Samples().size());
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += static_cast<double>(a.Samples()[i]) * b.Samples()[i];
        aa += static_cast<double>(a.Samples()[i]) * a.Samples()[i];
        bb += static_cast<double>(b.Samples()[i]) * b.Samples()[i];
    }
    // A silent clip has no energy to divide by. Returning 1.0 counts it as identical, so the
    // distinctness test fails on it instead of meeting a NaN.
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 1.0;
}
} // namespace

TEST(ClipSynth, TheLibraryHoldsTheGamesNineClipsByFieldName) {
    ClipLibrary lib = SynthesizeClips();
    EXPECT_EQ(lib.Size(), clip_names::kAll.size());
    std::set<std::string> names;
    for (const char* n : clip_names::kAll) {
        const AudioClip* c = lib.Find(n);
        ASSERT_NE(c, nullptr) << n;
        EXPECT_EQ(c->Name(), n);
        names.insert(c->Name());
    }
    // The set drops duplicates, so nine entries prove that the names differ as well as exist.
    EXPECT_EQ(names.size(), 9u);
    EXPECT_NE(lib.Find("BigBallClip"), nullptr);
    EXPECT_EQ(lib.Find("BigBall"), nullptr);
    EXPECT_EQ(lib.Find(""), nullptr);
}

TEST(ClipSynth, EveryClipIsShortAudibleUnclippedAndStartsAndEndsInSilence) {
    struct Case {
        const char* name;
        double maxSeconds;
    } cases[] = {
        {clip_names::kButtonClick, 0.15}, {clip_names::kCompleteLevel, 1.25}, {clip_names::kGem, 0.3},
        {clip_names::kConfetti, 0.35},    {clip_names::kSmallBall, 0.15},     {clip_names::kMediumBall, 0.15},
        {clip_names::kBigBall, 0.2},      {clip_names::kMultiplier, 0.3},     {clip_names::kBucketFill, 0.3},
    };
    // The rate is spelled out because the fade check below takes 48 samples as one millisecond,
    // which holds only at 48000.
    ClipLibrary lib = SynthesizeClips(48000);
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioClip* clip = lib.Find(c.name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->SampleRate(), 48000);
        EXPECT_EQ(clip->Channels(), 1);
        EXPECT_GE(clip->Duration(), 0.03);
        EXPECT_LE(clip->Duration(), c.maxSeconds);
        EXPECT_LE(clip->Peak(), 0.9f);
        EXPECT_GE(clip->Peak(), 0.3f);
        EXPECT_GT(clip->Rms(), 0.02f);
        // Checked on the samples themselves, because a NaN can slip through a peak found by
        // comparisons.
        for (float s : clip->Samples()) ASSERT_TRUE(std::isfinite(s));
        EXPECT_LT(std::fabs(clip->Samples().front()), 0.01f);
        EXPECT_LT(std::fabs(clip->Samples().back()), 0.01f);
        // The last millisecond fades out rather than cutting off.
        for (size_t i = clip->Samples().size() - 48; i < clip->Samples().size(); ++i)
            ASSERT_LT(std::fabs(clip->Samples()[i]), 0.05f) << i;
    }
    EXPECT_GE(lib.Find(clip_names::kCompleteLevel)->Duration(), 0.6);  // the fanfare is no blip
}

TEST(ClipSynth, ClipsArePairwiseDistinct) {
    ClipLibrary lib = SynthesizeClips();
    const auto& all = lib.All();
    // Starting j after i visits each pair once and never sets a clip against itself, which would
    // correlate at 1. Nine clips make 36 pairs. The absolute value also catches an inverted copy.
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j)
            EXPECT_LT(std::fabs(Correlation(all[i], all[j])), 0.8) << all[i].Name() << " vs " << all[j].Name();
}

TEST(ClipSynth, BallSoundsDeepenAndLengthenWithBallSize) {
    ClipLibrary lib = SynthesizeClips();
    // These references point into lib, which has to stay alive while they are used.
    const AudioClip& s = *lib.Find(clip_names::kSmallBall);
    const AudioClip& m = *lib.Find(clip_names::kMediumBall);
    const AudioClip& b = *lib.Find(clip_names::kBigBall);
    EXPECT_GT(CrossingRate(s), CrossingRate(m));
    EXPECT_GT(CrossingRate(m), CrossingRate(b));
    // Lengths may be equal, whereas the pitches above must strictly fall.
    EXPECT_LE(s.Duration(), m.Duration());
    EXPECT_LE(m.Duration(), b.Duration());
}

TEST(ClipSynth, SynthesisIsDeterministicAndFollowsTheRate) {
    ClipLibrary a = SynthesizeClips(48000), b = SynthesizeClips(48000), low = SynthesizeClips(22050);
    for (size_t i = 0; i < a.Size(); ++i) {
        SCOPED_TRACE(a.All()[i].Name());
        // Exact equality, with no tolerance: any noise in a clip has to come out the same on each
        // synthesis.
        EXPECT_EQ(a.All()[i].Samples(), b.All()[i].Samples());
        const AudioClip& l = *low.Find(a.All()[i].Name());
        EXPECT_EQ(l.SampleRate(), 22050);
        // Sample counts are whole numbers, so lengths differ slightly between rates; 1 ms is about
        // 22 samples at 22050.
        EXPECT_NEAR(l.Duration(), a.All()[i].Duration(), 1e-3);
        EXPECT_LE(l.Peak(), 0.9f);
    }
}
