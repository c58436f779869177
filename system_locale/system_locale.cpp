/*
 * Turns Qt's locale into the program's separator and format strings, taking the time zone out of
 * the long time format.
 */
#include "system_locale/system_locale.h"

namespace qv {

QString WithoutTimeZone(const QString& pattern) {
    QString result;
    bool quoted = false;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('\'')) quoted = !quoted;
        // Outside quotes t stands for the zone, so "HH:mm:ss t" ends as "HH:mm:ss"; a quoted t is
        // literal text and stays.
        if (!quoted && c == QLatin1Char('t')) continue;
        result += c;
    }
    // Blanks that stood beside the zone would be left doubled or hanging.
    return result.simplified();
}

Locale LocaleFrom(const QLocale& locale) {
    Locale result;
    const QString point = locale.decimalPoint();
    // A separator that is not a single ASCII character leaves Locale's default in place.
    if (point.size() == 1 && point[0].unicode() < 0x80) result.decimalSeparator = point[0].toLatin1();
    result.shortDateFormat = locale.dateFormat(QLocale::ShortFormat).toStdString();
    result.longTimeFormat = WithoutTimeZone(locale.timeFormat(QLocale::LongFormat)).toStdString();
    return result;
}

}  // namespace qv
