/*
 * Tests two formatters that turn a number into a short display text. Values too large or too small
 * for the width become ">>" or "<<", values close to zero become "0", and the rest are shown with
 * a limited number of significant digits and no padding blanks. The short form keeps four
 * significant digits; the long form keeps five.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/valfmt.h"

struct TValueCase {
    double x;
    const char* text;
};

// 9999.9f widened to double is slightly above 9999.9, so it overflows to ">>". 0.0009 shows as 0
// while 0.005 is kept, and 123.456 rounds to four digits as 123.5.
TEST(ValueFormat, Short) {
    const TValueCase cases[] = {
        {12345.0, ">>"},
        {9999.9f, ">>"},
        {-9999.9f, "<<"},
        {-1e9, "<<"},
        {0.0005, "0"},
        {-0.0009, "0"},
        {0.0, "0"},
        {0.005, "0.005"},
        {0.0123, "0.012"},
        {-0.05, "-0.05"},
        {0.5, "0.5"},
        {0.12345, "0.123"},
        {1.0, "1"},
        {2.5, "2.5"},
        {-7.0, "-7"},
        {123.456, "123.5"},
        {1234.56, "1235"},
        {9999.0, "9999"},
        // The double nearest 9999.9 lies just below 9999.9, so in extended precision it
        // is not an overflow and is printed with four digits.
        {9999.9, "1e+04"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatValueShort(c.x), c.text) << c.x;
}

// The long form overflows from 100000 on. It shows 0.0005 but turns 0.00005 into "0", and rounds
// 12.3456 to five digits as 12.346.
TEST(ValueFormat, Long) {
    const TValueCase cases[] = {
        {123456.0, ">>"},   {100000.0, ">>"},    {99999.9, "1e+05"},  {-100000.0, "<<"},
        {0.00005, "0"},     {0.0005, "0.0005"},  {0.00567, "0.0057"}, {0.0123, "0.0123"},
        {-0.5, "-0.5"},     {0.12345, "0.1235"}, {1.0, "1"},          {12.3456, "12.346"},
        {99999.0, "99999"}, {-440.0, "-440"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatValueLong(c.x), c.text) << c.x;
}

TEST(ValueFormat, NoBlanksAndNotANumber) {
    // "%3.4g" pads 1 to "  1": the blanks go.
    EXPECT_EQ(formatValueShort(3.0).find(' '), -1);
    // NaN is passed through as "nan" and not turned into a limit mark.
    EXPECT_EQ(formatValueLong(std::nan("")), "nan");
}
