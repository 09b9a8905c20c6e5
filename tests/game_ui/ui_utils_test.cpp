// Counter texts: magnitude letters, the floor at the second decimal and its double-precision
// losses, and independence from the process locale.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "game/ui/ui_utils.h"

TEST(UIUtils, ToSI) {
    struct Case {
        double in;
        const char* out;
    };
    const Case cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {-999, "-999"},
        {12.5, "12.5"},  // below 1000 a non-integral value keeps its decimals
        {1000, "1.0K"},
        {1999, "1.9K"},  // floored, never rounded up
        {12345, "12.3K"},
        {999999, "999.9K"},
        {1000000, "1.0M"},
        {123456789, "123.4M"},
        {4100, "4.0K"},  // 4.1 * 100 lies just below 410
        {8200, "8.1K"},
        {-1234, "-1.2K"},  // floored toward minus infinity: -1.24 loses its last digit
        {-1000, "-1.0K"},
        {2147483647, "2.1G"},  // the largest gem count
    };
    for (const auto& c : cases) EXPECT_EQ(UIUtils::ToSI(c.in), c.out) << c.in;
}

TEST(UIUtils, ToFormatGroupsThousandsWithPointsAndDropsTheSecondDecimal) {
    EXPECT_EQ(UIUtils::ToFormat(1.99), "1.9");
    EXPECT_EQ(UIUtils::ToFormat(0.5), "0.5");
    // Separators become points, the decimal one included.
    EXPECT_EQ(UIUtils::ToFormat(1234.567), "1.234.5");
    EXPECT_EQ(UIUtils::ToFormat(-1234567.891), "-1.234.567.9");  // floored toward minus infinity
    EXPECT_EQ(UIUtils::ToFormat(123.45), "123.4");
}

TEST(UIUtils, IgnoresACommaDecimalLocale) {
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"};
    const char* set = nullptr;
    for (const char* n : names)
        if ((set = std::setlocale(LC_ALL, n))) break;
    if (!set) GTEST_SKIP() << "no comma-decimal locale installed";
    const std::string si = UIUtils::ToSI(12345), small = UIUtils::ToSI(12.5);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(si, "12.3K");
    EXPECT_EQ(small, "12.5");
}
