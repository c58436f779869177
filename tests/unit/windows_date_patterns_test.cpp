// Windows date and time pictures in the letters of the program's own formatting.
#include <gtest/gtest.h>

#include <string>

#include "platform/formatting.h"
#include "platform/windows_date_patterns.h"

namespace qv {
namespace {

// Runs Windows pictures through DateTimePatternFromWindows and compares the result, then feeds
// converted pictures to FormatDateTimePattern. Both t and tt become AP, and g or gg goes together
// with the space beside it. Quoted text stays as it is, and an unclosed quote protects everything
// up to the end.
TEST(WindowsDatePatterns, DayPartMarkerBecomesApAndTheEraGoes) {
    struct Case {
        const char* windows;
        const char* ours;
    };
    for (const Case& c : {Case{"dd.MM.yyyy", "dd.MM.yyyy"}, Case{"M/d/yyyy", "M/d/yyyy"},
                          Case{"HH:mm:ss", "HH:mm:ss"}, Case{"h:mm:ss tt", "h:mm:ss AP"},
                          Case{"tt h:mm:ss", "AP h:mm:ss"}, Case{"H:mm:ss t", "H:mm:ss AP"},
                          Case{"yyyy/MM/dd gg", "yyyy/MM/dd"}, Case{"g yyyy-MM-dd", "yyyy-MM-dd"},
                          Case{"HH'h'mm", "HH'h'mm"}, Case{"'tt g' HH:mm", "'tt g' HH:mm"},
                          Case{"'unclosed tt", "'unclosed tt"}, Case{"", ""}}) {
        EXPECT_EQ(DateTimePatternFromWindows(c.windows), c.ours) << c.windows;
    }
}

TEST(WindowsDatePatterns, TwelveHourPictureWritesTheDayPart) {
    const TDateTime afternoon = EncodeDateTime(2026, 12, 15, 14, 5, 9, 0);
    // With AP in the picture, h counts twelve hours: 14 is written as 2, without a leading zero,
    // and PM follows.
    EXPECT_EQ(FormatDateTimePattern(DateTimePatternFromWindows("h:mm:ss tt"), afternoon), "2:05:09 PM");
    EXPECT_EQ(FormatDateTimePattern(DateTimePatternFromWindows("M/d/yyyy"), afternoon), "12/15/2026");
}

}  // namespace
}  // namespace qv
