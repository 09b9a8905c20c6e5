// Easing curves: exact ends, known midpoints, back overshoot, names.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/tween/ease.h"

using namespace engine;

namespace {
// Runs Evaluate at the ends, outside the range and at hand-computed samples, scans the back curves
// for their extremes, and sends names through EaseName and ParseEase. The loops over kAll carry
// the end checks and the name round trip, so a curve missing from this list gets neither.
const Ease kAll[] = {Ease::Linear, Ease::InSine,  Ease::OutSine,    Ease::InOutSine, Ease::InQuad,
                     Ease::OutQuad, Ease::InOutQuad, Ease::InCubic, Ease::OutCubic,  Ease::InOutCubic,
                     Ease::InBack,  Ease::OutBack, Ease::InOutBack};
} // namespace

TEST(Ease, EveryCurveStartsAtZeroEndsAtOneAndClampsOutside) {
    for (Ease e : kAll) {
        SCOPED_TRACE(EaseName(e));
        EXPECT_EQ(Evaluate(e, 0.0f), 0.0f);
        EXPECT_EQ(Evaluate(e, 1.0f), 1.0f);
        EXPECT_EQ(Evaluate(e, -0.5f), 0.0f);
        EXPECT_EQ(Evaluate(e, 1.5f), 1.0f);
        // Continuous at the ends: a frame just before the end is already close to it.
        EXPECT_NEAR(Evaluate(e, 1e-4f), 0.0f, 2e-3f);
        EXPECT_NEAR(Evaluate(e, 1.0f - 1e-4f), 1.0f, 2e-3f);
    }
}

TEST(Ease, KnownValuesAtQuarterAndHalf) {
    struct Case {
        Ease e;
        float quarter, half;
    };
    // The samples follow from the formulas: InQuad at 0.25 is 0.25 squared, 0.0625, and OutQuad
    // mirrors it as 1 - 0.75 squared, 0.4375. InBack dips below zero and OutBack rises above one,
    // so callers cannot assume a result within 0 to 1.
    const Case cases[] = {
        {Ease::Linear, 0.25f, 0.5f},
        {Ease::InQuad, 0.0625f, 0.25f},
        {Ease::OutQuad, 0.4375f, 0.75f},
        {Ease::InCubic, 0.015625f, 0.125f},
        {Ease::OutCubic, 0.578125f, 0.875f},
        {Ease::OutSine, 0.3826834f, 0.7071068f},
        {Ease::InOutSine, 0.1464466f, 0.5f},
        {Ease::InOutQuad, 0.125f, 0.5f},
        {Ease::InBack, -0.0641366f, -0.0876975f},
        {Ease::OutBack, 0.8174097f, 1.0876975f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(EaseName(c.e));
        EXPECT_NEAR(Evaluate(c.e, 0.25f), c.quarter, 1e-5f);
        EXPECT_NEAR(Evaluate(c.e, 0.5f), c.half, 1e-5f);
    }
}

TEST(Ease, BackCurvesOvershootByAboutTenPercent) {
    float maxOut = 0, minIn = 0;
    // Steps of 0.001 are fine enough: a curve is flat around its extreme, which keeps the sampling
    // error far below the tolerance.
    for (int i = 0; i <= 1000; ++i) {
        float t = static_cast<float>(i) / 1000.0f;
        maxOut = std::max(maxOut, Evaluate(Ease::OutBack, t));
        minIn = std::min(minIn, Evaluate(Ease::InBack, t));
    }
    // s = 1.70158 is the overshoot that peaks 10 % past the end.
    EXPECT_NEAR(maxOut, 1.1f, 1e-3f);
    EXPECT_NEAR(minIn, -0.1f, 1e-3f);
}

TEST(Ease, DefaultIsOutQuadAndNamesRoundTrip) {
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
    for (Ease e : kAll) {
        Ease back = Ease::Linear;
        ASSERT_TRUE(ParseEase(EaseName(e), back)) << EaseName(e);
        EXPECT_EQ(back, e);
    }
    // Holds something other than Linear, so a failed parse that reset its output to Linear would
    // show.
    Ease untouched = Ease::InBack;
    EXPECT_FALSE(ParseEase("Bouncy", untouched));
    EXPECT_FALSE(ParseEase(nullptr, untouched));
    EXPECT_EQ(untouched, Ease::InBack);
}
