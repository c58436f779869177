/*
 * Pins the exact text that numbers and dates are turned into, and which texts are accepted as
 * numbers. Separators and date patterns come from a Locale handed to the call, so each test sets
 * up its own. Dates are built from their parts, shifted by milliseconds and then formatted,
 * compared or taken apart again.
 */
#include <gtest/gtest.h>

#include "platform/datetime.h"
#include "platform/formatting.h"

namespace qv {
namespace {

TEST(FormatFloatTest, PicturesWriteDigitsSeparatorAndLiterals) {
    const Locale dot;
    Locale comma;
    comma.decimalSeparator = ',';
    EXPECT_EQ(FormatFloat("0.00", 1.2345L, dot), "1.23");
    EXPECT_EQ(FormatFloat("0.00", 1.2345L, comma), "1,23");
    // 12.25 is exact in binary, so this is a true tie: it rounds away from zero to 12.3, where
    // rounding to even would give 12.2. The three 0s pad the whole part to 012.
    EXPECT_EQ(FormatFloat("#000.0", 12.25L, dot), "012.3");
    EXPECT_EQ(FormatFloat("##0.00", 0, dot), "0.00");
    // A # decimal is written only when needed, and the separator goes with it: "1", not "1.".
    EXPECT_EQ(FormatFloat("0.##", 1, dot), "1");
    EXPECT_EQ(FormatFloat("0.##", 1.5L, dot), "1.5");
    EXPECT_EQ(FormatFloat("000000", 0, dot), "000000");
    EXPECT_EQ(FormatFloat("AB12C3", 0, dot), "AB12C3");
    // The two 0s are placeholders, each filled by a zero of the value, so the text looks
    // untouched.
    EXPECT_EQ(FormatFloat("A1B0C0", 0, dot), "A1B0C0");
    // The sign takes none of the four places.
    EXPECT_EQ(FormatFloat("#0000", -25, dot), "-0025");
    // A picture sets the least number of whole digits, not the most; nothing is cut off.
    EXPECT_EQ(FormatFloat("0", 12345, dot), "12345");
}

TEST(FormatFixed1Test, OneDecimalWithLocaleSeparator) {
    Locale comma;
    comma.decimalSeparator = ',';
    // 11.9f is really about 11.8999996, so cutting instead of rounding would give 11.8.
    EXPECT_EQ(FormatFixed1(11.9f, Locale{}), "11.9");
    EXPECT_EQ(FormatFixed1(11.9f, comma), "11,9");
    EXPECT_EQ(FormatFixed1(0, Locale{}), "0.0");
}

TEST(DateTimeToStrTest, ShortDateBlankLongTimeAndNoTimeAtMidnight) {
    Locale l;
    l.shortDateFormat = "dd.MM.yyyy";
    l.longTimeFormat = "HH:mm:ss";
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(2026, 3, 7, 9, 5, 2, 0), l), "07.03.2026 09:05:02");
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(2026, 3, 7, 0, 0, 0, 0), l), "07.03.2026");
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(2026, 3, 7, 0, 0, 1, 0), l), "07.03.2026 00:00:01");
    l.shortDateFormat = "M/d/yy";
    l.longTimeFormat = "h:mm:ss AP";
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(2026, 12, 15, 13, 4, 5, 0), l), "12/15/26 1:04:05 PM");
}

TEST(DateTimeTest, SecondsBetweenTruncatesTheAbsoluteDifference) {
    const TDateTime t0 = EncodeDateTime(2026, 1, 1, 23, 59, 58, 500);
    EXPECT_EQ(SecondsBetween(t0, IncMilliSecond(t0, 4999)), 4);
    // With the arguments swapped a signed difference would be -5, and a full 5000 ms must not fall
    // to 4.
    EXPECT_EQ(SecondsBetween(IncMilliSecond(t0, 5000), t0), 5);
    // 23:59:58.500 plus two seconds passes midnight, so the day has to carry.
    const DateTimeParts p = DecodeDateTime(IncMilliSecond(t0, 2000));
    EXPECT_EQ(p.day, 2);
    EXPECT_EQ(p.hour, 0);
    EXPECT_EQ(p.second, 0);
    EXPECT_EQ(p.millisecond, 500);
}

TEST(StrToNumberTest, IntegersAndFloatsAsTheRuntimeReadsThem) {
    long long i = 0;
    EXPECT_TRUE(TryStrToInt("150", i));
    EXPECT_EQ(i, 150);
    EXPECT_TRUE(TryStrToInt("-2", i));
    EXPECT_EQ(i, -2);
    EXPECT_FALSE(TryStrToInt("abc", i));
    EXPECT_FALSE(TryStrToInt("", i));
    EXPECT_FALSE(TryStrToInt("1 ", i));
    long double f = 0;
    Locale comma;
    comma.decimalSeparator = ',';
    EXPECT_TRUE(TryStrToFloat("150,5", comma, f));
    EXPECT_DOUBLE_EQ(static_cast<double>(f), 150.5);
    // The point is refused outright under a comma locale, not read as 150 up to the point.
    EXPECT_FALSE(TryStrToFloat("150.5", comma, f));
    EXPECT_TRUE(TryStrToFloat("150.5", Locale{}, f));
}

}  // namespace
}  // namespace qv
