// Haptic pulses: recorded by type and time, their rumble shapes, the bounded history, and that a
// headless run leaves SDL alone while a run with controllers initialised still records.
#include <gtest/gtest.h>

#include <SDL.h>

#include <set>
#include <string>

#include "engine/haptics/haptics.h"

using namespace engine;

// A pulse sent without a time is stamped with the world's accumulated frame time: 0.1 after the
// first frame, 0.2 after the second. The last pulse passes 5.0 itself, and that value is kept as
// given.
TEST(Haptics, RecordsEveryPulseByTypeAtTheFramesGameTime) {
    World w;
    Haptics* h = w.AddSystem<Haptics>();
    EXPECT_EQ(Haptics::Of(w), h);
    w.Frame(0.1f);
    h->Pulse(HapticPulse::Light);
    w.Frame(0.1f);
    h->Pulse(HapticPulse::Heavy);
    h->Pulse(HapticPulse::Light);
    h->Pulse(HapticPulse::Warning, 5.0);

    ASSERT_EQ(h->History().size(), 4u);
    EXPECT_EQ(h->History()[0].type, HapticPulse::Light);
    // The clock adds up float steps, and 0.1f is not exactly 0.1, so frame times need a tolerance.
    // The explicit 5.0 below can be compared as an exact double.
    EXPECT_NEAR(h->History()[0].time, 0.1, 1e-6);
    EXPECT_EQ(h->History()[1].type, HapticPulse::Heavy);
    EXPECT_NEAR(h->History()[1].time, 0.2, 1e-6);
    EXPECT_DOUBLE_EQ(h->History()[3].time, 5.0);
    EXPECT_EQ(h->CountOf(HapticPulse::Light), 2);
    EXPECT_EQ(h->CountOf(HapticPulse::Heavy), 1);
    EXPECT_EQ(h->CountOf(HapticPulse::Selection), 0);
    EXPECT_EQ(h->Total(), 4);

    // Headless: nothing rumbled, and SDL was never started on our behalf.
    EXPECT_EQ(h->RumbleCount(), 0);
    EXPECT_FALSE(h->ControllerOpen());
    // SDL_WasInit(0) returns the mask of all running subsystems, so a test in this process that
    // leaves one running would break this check.
    EXPECT_EQ(SDL_WasInit(0), 0u);

    // Clear resets the counts together with the history.
    h->Clear();
    EXPECT_TRUE(h->History().empty());
    EXPECT_EQ(h->Total(), 0);
}

TEST(Haptics, HistoryKeepsTheLatestPulsesWhileCountsKeepAll) {
    // No world is needed here because every pulse brings its own time. That time is its index, so
    // the ends of the history show which pulses were dropped.
    Haptics h;
    const size_t extra = 10;
    for (size_t i = 0; i < Haptics::kHistory + extra; ++i) h.Pulse(HapticPulse::Selection, static_cast<double>(i));
    EXPECT_EQ(h.History().size(), Haptics::kHistory);
    // Pulses 0 to 9 have been pushed out, so the oldest one left carries time 10.
    EXPECT_DOUBLE_EQ(h.History().front().time, static_cast<double>(extra));
    EXPECT_DOUBLE_EQ(h.History().back().time, static_cast<double>(Haptics::kHistory + extra - 1));
    EXPECT_EQ(h.CountOf(HapticPulse::Selection), static_cast<int>(Haptics::kHistory + extra));
}

TEST(Haptics, EachPulseTypeHasItsOwnNameAndAFeltRumble) {
    const HapticPulse all[] = {HapticPulse::Light,   HapticPulse::Selection, HapticPulse::Medium,
                               HapticPulse::Heavy,   HapticPulse::Failure,   HapticPulse::Success,
                               HapticPulse::Warning};
    // The set merges equal names, so its size matches kHapticPulseCount only if no two types share
    // a name and the list above is complete.
    std::set<std::string> names;
    for (HapticPulse p : all) {
        names.insert(HapticPulseName(p));
        RumbleShape s = RumbleShapeOf(p);
        EXPECT_GT(s.milliseconds, 0u) << HapticPulseName(p);
        EXPECT_GT(s.lowFrequency + s.highFrequency, 0) << HapticPulseName(p);
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(kHapticPulseCount));
    auto strength = [](HapticPulse p) { return RumbleShapeOf(p).lowFrequency + RumbleShapeOf(p).highFrequency; };
    EXPECT_LT(strength(HapticPulse::Light), strength(HapticPulse::Medium));
    EXPECT_LT(strength(HapticPulse::Medium), strength(HapticPulse::Heavy));
    // Notifications are patterns on a phone: on a pad they last longer than any impact.
    for (HapticPulse n : {HapticPulse::Failure, HapticPulse::Success, HapticPulse::Warning})
        EXPECT_GT(RumbleShapeOf(n).milliseconds, RumbleShapeOf(HapticPulse::Heavy).milliseconds);
}

TEST(Haptics, WithControllersInitialisedButNoneConnectedPulsesAreStillRecorded) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) GTEST_SKIP() << SDL_GetError();
    if (SDL_NumJoysticks() > 0) {
        // GTEST_SKIP returns from the test at once, so the subsystem has to be released before it.
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        GTEST_SKIP() << "a controller is connected";
    }
    {
        // The inner block destroys h while the controller subsystem is still running; SDL is shut
        // down only afterwards.
        Haptics h;
        h.Pulse(HapticPulse::Medium, 1.0);
        h.Pulse(HapticPulse::Light, 1.5);
        EXPECT_EQ(h.Total(), 2);
        EXPECT_EQ(h.RumbleCount(), 0);
        EXPECT_FALSE(h.ControllerOpen());
        EXPECT_FALSE(h.History()[0].rumbled);
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}
