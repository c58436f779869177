// The number and date formats of the system's locale, in the program's terms.
#pragma once

#include <QLocale>

#include "platform/formatting.h"

namespace qv {

Locale LocaleFrom(const QLocale& locale);
// A time pattern without its time zone ("t" and the blanks that part it).
QString WithoutTimeZone(const QString& pattern);

}  // namespace qv
