/*
 * Checks AppendTwoDecimals on 200000 pseudo-random doubles, against two-decimal text built from
 * each value's exact decimal expansion, and checks PadRight on fixed cases.
 */
#include "value_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>

namespace corvane {
namespace {

TEST(TwoDecimals, ExactDecimalRoundingAgreesWithLongArithmetic) {
    // Against an independent reference: the exact decimal expansion from to_chars, rounded
    // half away from zero by hand.
    std::uint64_t state = 12345;
    for (int i = 0; i < 200000; ++i) {
        // A fixed seed makes every run draw the same values.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const int scale = int(state >> 60);                           // 0..15
        // Dividing by 8 gives exact ties: 1/8 prints as 0.125000..., so the reference rounds "012"
        // up to "013", which is "0.13".
        double v = double(std::int64_t(state >> 11) % 2000000) / 8.0; // many exact ties
        v = std::ldexp(v, scale - 8) * ((state & 1) ? -1 : 1);
        // With 1074 fraction digits, the expansion of any double is exact.
        char exact[1200];
        auto end =
            std::to_chars(exact, exact + sizeof exact, std::fabs(v), std::chars_format::fixed, 1074).ptr;
        std::string s(exact, end);
        const auto dot = s.find('.');
        std::string cents = s.substr(0, dot) + s.substr(dot + 1, 2);
        // Only the magnitude is rounded and the sign is added later, so ties round away from zero.
        const bool up = s[dot + 3] >= '5';
        // add one to the decimal string
        if (up) {
            int k = int(cents.size()) - 1;
            while (k >= 0 && cents[std::size_t(k)] == '9')
                cents[std::size_t(k--)] = '0';
            // A carry through all nines, as in "999", becomes "1000".
            if (k < 0)
                cents = std::string(1, '1') + cents;
            else
                ++cents[std::size_t(k)];
        }
        while (cents.size() > 3 && cents[0] == '0')
            cents.erase(0, 1);
        std::string expected = cents.substr(0, cents.size() - 2) + "." + cents.substr(cents.size() - 2);
        // A negative value that rounds to zero gets no minus sign.
        if (v < 0 && expected != "0.00") expected = "-" + expected;
        std::string got;
        AppendTwoDecimals(got, v, ".");
        ASSERT_EQ(got, expected) << "value " << v;
    }
}

TEST(PadRight, PadsButNeverCuts) {
    EXPECT_EQ(PadRight("Temp", 8), "Temp    ");
    EXPECT_EQ(PadRight("Temperature", 8), "Temperature");
    EXPECT_EQ(PadRight("12345678", 8), "12345678");
    EXPECT_EQ(PadRight("", 3), "   ");
}

} // namespace
} // namespace corvane
