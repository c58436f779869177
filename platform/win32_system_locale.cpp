#include "win32_system_locale.h"

#include <windows.h>

#include "windows_date_patterns.h"

namespace qv {

namespace {
// The locale's text for one item, empty when Windows does not give it.
std::string LocaleText(LCTYPE item) {
    char buffer[128];
    const int n = ::GetLocaleInfoA(LOCALE_USER_DEFAULT, item, buffer, sizeof buffer);
    return n > 1 ? std::string(buffer, static_cast<std::size_t>(n - 1)) : std::string();
}
}  // namespace

Locale SystemLocale() {
    Locale locale;
    const std::string point = LocaleText(LOCALE_SDECIMAL);
    // The program's numbers take one plain character as the separator.
    if (point.size() == 1 && static_cast<unsigned char>(point[0]) < 0x80) locale.decimalSeparator = point[0];
    if (const std::string date = LocaleText(LOCALE_SSHORTDATE); !date.empty())
        locale.shortDateFormat = DateTimePatternFromWindows(date);
    if (const std::string time = LocaleText(LOCALE_STIMEFORMAT); !time.empty())
        locale.longTimeFormat = DateTimePatternFromWindows(time);
    return locale;
}

}  // namespace qv
