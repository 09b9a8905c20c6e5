// Floating-point to_chars on snprintf, for a C++ library that lacks it (the browser toolchain's):
// the shortest text that reads back as the value, in the shorter of the fixed and scientific
// forms (fixed on a tie), as std::to_chars(first, last, value) writes it; and the forms with a
// precision. tests/web/to_chars_test.cpp holds it against the desktop library's.
#pragma once
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ballmaze_web {

inline std::to_chars_result CopyOut(char* first, char* last, const char* text, size_t n) {
    if (n > static_cast<size_t>(last - first)) return {last, std::errc::value_too_large};
    std::memcpy(first, text, n);
    return {first + n, std::errc()};
}

inline std::to_chars_result ShortestChars(char* first, char* last, double value) {
    if (std::isnan(value)) return CopyOut(first, last, std::signbit(value) ? "-nan" : "nan", std::signbit(value) ? 4 : 3);
    if (std::isinf(value)) return CopyOut(first, last, value < 0 ? "-inf" : "inf", value < 0 ? 4 : 3);
    char sci[40];
    int digits = 1;
    for (; digits < 17; ++digits) {
        std::snprintf(sci, sizeof sci, "%.*e", digits - 1, value);
        if (std::strtod(sci, nullptr) == value) break;
    }
    std::snprintf(sci, sizeof sci, "%.*e", digits - 1, value);
    const int exponent = std::atoi(std::strchr(sci, 'e') + 1);
    char fixed[400];
    std::snprintf(fixed, sizeof fixed, "%.*f", std::max(0, digits - 1 - exponent), value);
    const size_t nf = std::strlen(fixed), ns = std::strlen(sci);
    return nf <= ns ? CopyOut(first, last, fixed, nf) : CopyOut(first, last, sci, ns);
}

inline std::to_chars_result PrecisionChars(char* first, char* last, double value, std::chars_format fmt, int precision) {
    const char* format = fmt == std::chars_format::fixed        ? "%.*f"
                       : fmt == std::chars_format::scientific ? "%.*e"
                                                              : "%.*g";
    const int n = std::snprintf(first, static_cast<size_t>(last - first), format, precision, value);
    if (n < 0 || n >= last - first) return {last, std::errc::value_too_large};
    return {first + n, std::errc()};
}

} // namespace ballmaze_web
