// Short number texts for counters: 1.2K, 3.4M...
#pragma once
#include <string>

class UIUtils {
public:
    UIUtils() = delete;
    // Below 1000 in magnitude: the plain number; else one decimal and a magnitude letter.
    static std::string ToSI(double d);
    // One decimal, floored at the second decimal first; the decimal separator is always a point.
    static std::string ToFormat(double value);
};
