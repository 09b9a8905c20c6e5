// The frame-rate readout: its text before and after the first interval, the refresh rhythm, and
// that it measures real time rather than game time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/world.h"
#include "game/presentation/show_fps.h"


namespace {
float ReadValue(const std::string& text) {
    EXPECT_EQ(text.rfind("FPS:", 0), 0u) << text;
    size_t dot = text.find('.');
    EXPECT_EQ(text.size() - dot - 1, 2u) << text;  // exactly two decimals
    return std::strtof(text.c_str() + 4, nullptr);
}
} // namespace

TEST(ShowFPS, ReadsZeroUntilTheFirstIntervalHasPassed) {
    engine::World w;
    ShowFPS* fps = w.CreateNode("fps")->AddComponent<ShowFPS>();
    EXPECT_EQ(fps->OverlayText(), "FPS:0.00");
    for (int i = 0; i < 29; ++i) w.Frame(1.0f / 60);  // just under 0.5 s
    EXPECT_EQ(fps->OverlayText(), "FPS:0.00");
    EXPECT_EQ(w.GetTime().targetFrameRate, 60);
}

TEST(ShowFPS, RefreshesAboutTwicePerSecondAndReadsTheRealFrameRate) {
    struct Case {
        float gameDt;
        double realDt;
        float expect;
    } cases[] = {
        {1.0f / 60, 1.0 / 60, 60.0f},
        {1.0f / 120, 1.0 / 60, 60.0f},  // slowed game time does not slow the readout
        {1.0f / 60, 1.0 / 30, 30.0f},   // real frames taking twice as long read 30
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.expect);
        engine::World w;
        ShowFPS* fps = w.CreateNode("fps")->AddComponent<ShowFPS>();
        w.Frame(c.gameDt, c.realDt);  // starts the first interval
        EXPECT_FLOAT_EQ(fps->m_lastInterval, static_cast<float>(c.realDt));
        int refreshes = 0;
        float last = fps->m_lastInterval;
        const int frames = static_cast<int>(4.0 / c.realDt);  // four real seconds
        for (int i = 1; i < frames; ++i) {
            w.Frame(c.gameDt, c.realDt);
            if (fps->m_lastInterval != last) {
                ++refreshes;
                last = fps->m_lastInterval;
                EXPECT_EQ(fps->m_frames, 0);
                // The first interval also counts the frame it started in: one frame in 0.5 s high.
                float tol = refreshes == 1 ? 2.1f : 0.01f * c.expect;
                EXPECT_NEAR(fps->m_fps, c.expect, tol) << "refresh " << refreshes;
            }
        }
        EXPECT_GE(refreshes, 7);
        EXPECT_LE(refreshes, 8);
        EXPECT_NEAR(ReadValue(fps->OverlayText()), c.expect, 0.01f * c.expect);
    }
}

TEST(ShowFPS, TheFirstIntervalStartsWhenTheComponentStartsNotWhenTheAppDid) {
    engine::World w;
    w.RunFrames(600);  // ten seconds in
    ShowFPS* fps = w.CreateNode("fps")->AddComponent<ShowFPS>();
    fps->Update_Interval = 1.0f;
    for (int i = 0; i < 62; ++i) w.Frame(1.0f / 60);
    EXPECT_NEAR(fps->m_fps, 60.0f, 1.0f);
}

TEST(ShowFPS, OverlayTextHasExactlyTwoDecimals) {
    struct Case {
        float fps;
        const char* text;
    } cases[] = {{0, "FPS:0.00"}, {7.5f, "FPS:7.50"}, {59.996f, "FPS:60.00"}, {123.456f, "FPS:123.46"}};
    ShowFPS fps;
    for (auto& c : cases) {
        fps.m_fps = c.fps;
        EXPECT_EQ(fps.OverlayText(), c.text);
    }
    EXPECT_FLOAT_EQ(ShowFPS::kTextColor.r, 1.0f);
    EXPECT_FLOAT_EQ(ShowFPS::kTextColor.g, 0.0f);
    EXPECT_EQ(ShowFPS::kFontSize, 40);
}
