// The SDL mixer backend: silent fallback on a machine without a sound device, and real playback
// through SDL's dummy driver (overlap, channel growth, per-source stop, conversion cache).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio/sdl_audio_backend.h"
#include "engine/core/log.h"

using namespace engine;

namespace {
// Restores the driver variable and the log sink whatever the test does.
struct DriverEnv {
    std::string saved;
    bool had = false;
    explicit DriverEnv(const char* value) {
        if (const char* v = std::getenv("SDL_AUDIODRIVER")) {
            had = true;
            saved = v;
        }
        if (value) setenv("SDL_AUDIODRIVER", value, 1);
        else unsetenv("SDL_AUDIODRIVER");
    }
    ~DriverEnv() {
        if (had) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
        else unsetenv("SDL_AUDIODRIVER");
        Log::SetSink(nullptr);
    }
};

AudioClip LongTone(double seconds) {
    std::vector<float> s(static_cast<size_t>(seconds * 44100));
    for (size_t i = 0; i < s.size(); ++i) s[i] = 0.01f * std::sin(static_cast<float>(i) * 0.03f);
    return AudioClip("hum", std::move(s), 1, 44100);  // not the device rate: conversion runs
}

bool DummyDriverAvailable() {
    for (int i = 0, n = SDL_GetNumAudioDrivers(); i < n; ++i)
        if (std::string(SDL_GetAudioDriver(i)) == "dummy") return true;
    return false;
}
} // namespace

TEST(SdlAudioBackend, WithoutASoundDeviceFallsBackToTheNullBackendWithOneLogLine) {
    DriverEnv env(nullptr);
    std::vector<std::string> lines;
    Log::SetSink([&](LogLevel l, std::string_view text) {
        if (l >= LogLevel::Info) lines.emplace_back(text);
    });
    std::unique_ptr<AudioBackend> b = CreateAudioBackend();
    ASSERT_NE(b, nullptr);
    if (std::string(b->Name()) == "sdl") GTEST_SKIP() << "this machine has a sound device";
    EXPECT_STREQ(b->Name(), "null");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("audio"), std::string::npos);
    EXPECT_NE(b->Play(LongTone(0.1), 1, 1, 0), 0u);  // the game keeps going, silently
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);      // a failed open leaves SDL as it was
}

TEST(SdlAudioBackend, HeadlessRunsNeverTouchTheDevice) {
    DriverEnv env("dummy");
    std::unique_ptr<AudioBackend> b = CreateAudioBackend(/*preferNull=*/true);
    EXPECT_STREQ(b->Name(), "null");
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST(SdlAudioBackend, DummyDriverPlaysOverlappingClipsAndStopsBySource) {
    DriverEnv env("dummy");
    if (!DummyDriverAvailable()) GTEST_SKIP() << "SDL was built without the dummy audio driver";
    std::string why;
    std::unique_ptr<SdlAudioBackend> b = SdlAudioBackend::Open(&why);
    if (!b) GTEST_SKIP() << "SDL audio cannot start here: " << why;
    EXPECT_GT(b->DeviceRate(), 0);
    EXPECT_GE(b->DeviceChannels(), 1);

    std::string second;
    EXPECT_EQ(SdlAudioBackend::Open(&second), nullptr);  // one device per process
    EXPECT_FALSE(second.empty());

    AudioClip hum = LongTone(10);  // outlasts the test: voices end only when stopped
    const int initial = b->MixerChannels();
    const int overlapping = initial + 8;  // more than the mixer starts with
    for (int i = 0; i < overlapping; ++i) ASSERT_NE(b->Play(hum, 0.5f, 7, 0), 0u) << i;
    ASSERT_NE(b->Play(hum, 0.5f, 8, 0), 0u);
    EXPECT_EQ(b->PlayingCount(7, 0), overlapping);
    EXPECT_EQ(b->PlayingCount(8, 0), 1);
    EXPECT_EQ(b->PlayingCount(0, 0), overlapping + 1);
    EXPECT_GT(b->MixerChannels(), initial);
    EXPECT_EQ(b->CachedClipCount(), 1u);  // converted once, however often it plays

    b->StopGroup(7);
    EXPECT_EQ(b->PlayingCount(7, 0), 0);
    EXPECT_EQ(b->PlayingCount(8, 0), 1);
    EXPECT_EQ(b->Play(AudioClip(), 1, 7, 0), 0u);

    b->SetMasterVolume(2.0f);
    EXPECT_FLOAT_EQ(b->MasterVolume(), 1.0f);
    b.reset();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);

    std::unique_ptr<AudioBackend> chosen = CreateAudioBackend();  // a device opens: the factory takes it
    EXPECT_STREQ(chosen->Name(), "sdl");
}
