// Counter texts. Formatting goes through std::to_chars, which ignores the process locale, so a
// device set to a comma decimal separator still shows "1.2K".
#include "game/ui/ui_utils.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

constexpr char kSuffixes[] = {'K', 'M', 'G', 'T', 'P', 'E', 'Z', 'Y'};
constexpr int kSuffixCount = static_cast<int>(sizeof(kSuffixes));

// Shortest text that reads back as d: 999 -> "999", 12.5 -> "12.5".
std::string General(double d) {
    if (d == 0) return "0";  // no "-0"
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof(buf), d);
    return std::string(buf, r.ptr);
}

// Two decimals with "," between groups of three digits: 1234.5 -> "1,234.50".
std::string TwoDecimalsGrouped(double v) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::fixed, 2);
    std::string s(buf, r.ptr);
    const size_t digitsStart = (!s.empty() && s[0] == '-') ? 1 : 0;
    size_t point = s.find('.');
    if (point == std::string::npos) point = s.size();
    for (size_t i = point; i > digitsStart + 3; i -= 3) s.insert(i - 3, 1, ',');
    return s;
}

} // namespace

std::string UIUtils::ToSI(double d) {
    if ((d >= 0 && d < 1000) || (d > -1000 && d < 0) || !std::isfinite(d)) return General(d);
    int k = static_cast<int>(std::floor(std::log10(std::fabs(d)) / 3));
    // Past the last letter (1e27 and up) the number keeps growing in front of "Y".
    if (k > kSuffixCount) k = kSuffixCount;
    const double scaled = std::pow(1000.0, -k) * d;
    return ToFormat(scaled) + kSuffixes[k - 1];
}

std::string UIUtils::ToFormat(double value) {
    // Floored at the second decimal, then the second decimal dropped: 1.99 -> "1.9", never "2.0".
    const double v = std::floor(value * 100) / 100;
    std::string s = TwoDecimalsGrouped(v);
    if (!s.empty()) s.pop_back();
    for (char& c : s)
        if (c == ',') c = '.';
    return s;
}
