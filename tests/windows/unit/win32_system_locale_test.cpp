// The locale read from Windows writes dates and times the way Windows itself does.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "platform/formatting.h"
#include "platform/win32_system_locale.h"

namespace qv {
namespace {

// Windows' own short date and time text for a moment, joined by a blank.
std::string WindowsDateTimeText(const SYSTEMTIME& t) {
    char date[128];
    char time[128];
    if (!::GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, date, sizeof date)) return "no date";
    if (!::GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &t, nullptr, time, sizeof time)) return "no time";
    return std::string(date) + " " + time;
}

TEST(Win32SystemLocale, DatesAndTimesReadAsWindowsWritesThem) {
    const Locale locale = SystemLocale();
    for (const SYSTEMTIME& t : {SYSTEMTIME{2026, 12, 2, 15, 14, 5, 9, 0}, SYSTEMTIME{2027, 1, 6, 2, 9, 30, 0, 0}}) {
        const TDateTime moment = EncodeDateTime(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, 0);
        EXPECT_EQ(DateTimeToStr(moment, locale), WindowsDateTimeText(t))
            << "date pattern " << locale.shortDateFormat << ", time pattern " << locale.longTimeFormat;
    }
}

TEST(Win32SystemLocale, DecimalSeparatorIsTheLocales) {
    char point[8];
    ASSERT_GT(::GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, point, sizeof point), 1);
    EXPECT_EQ(std::string(1, SystemLocale().decimalSeparator), point);
}

}  // namespace
}  // namespace qv
