// The browser build's floating-point to_chars (web/include/web_to_chars.h) writes what the
// desktop's C++ library writes: the game shows and stores numbers through it.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

// The last test writes into a buffer too small on purpose (g++ only has this warning).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wformat-truncation"
#endif
#include "../../web/include/web_to_chars.h"

namespace {

std::string Library(double v) {
    char buf[400];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}
std::string Ours(double v) {
    char buf[400];
    return std::string(buf, ballmaze_web::ShortestChars(buf, buf + sizeof buf, v).ptr);
}

TEST(WebToChars, ShortestMatchesTheLibrary) {
    const double cases[] = {0.0, -0.0, 1, 100, 999, 1000, 12.5, 0.1, 1.0 / 3, -0.25, 1e-5, 0.0001, 123456789012.0,
                            1e15, 1e16, 1e21, 9007199254740992.0, 5e-324, 1.7976931348623157e308, 2.5e-7, 1234.5,
                            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (double v : cases) EXPECT_EQ(Ours(v), Library(v)) << v;
    // Values of every size the game meets (counts, prices, seconds, ratios) and far beyond.
    uint64_t s = 88172645463325252ull;
    for (int i = 0; i < 20000; ++i) {
        s ^= s << 13, s ^= s >> 7, s ^= s << 17;
        const double mantissa = static_cast<double>(s >> 11) / 9007199254740992.0;
        const double v = std::ldexp(mantissa, static_cast<int>(s % 200) - 100) * (s & 1 ? -1 : 1);
        const double rounded = std::round(v * 1000) / 1000;  // short decimals, as prices and times are
        ASSERT_EQ(Ours(v), Library(v)) << v;
        ASSERT_EQ(Ours(rounded), Library(rounded)) << rounded;
    }
}

TEST(WebToChars, FixedWithPrecisionMatchesTheLibraryAndReportsNoRoom) {
    for (double v : {0.0, 1234.5, -0.005, 0.125, 1e10, 2.675}) {
        char a[64], b[64];
        auto ra = ballmaze_web::PrecisionChars(a, a + sizeof a, v, std::chars_format::fixed, 2);
        auto rb = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, 2);
        EXPECT_EQ(std::string(a, ra.ptr), std::string(b, rb.ptr)) << v;
    }
    char small[4];
    EXPECT_EQ(ballmaze_web::ShortestChars(small, small + sizeof small, 12345.0).ec, std::errc::value_too_large);
    EXPECT_EQ(ballmaze_web::PrecisionChars(small, small + sizeof small, 1234.5, std::chars_format::fixed, 2).ec,
              std::errc::value_too_large);
}

} // namespace
