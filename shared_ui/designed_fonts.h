// The fonts the windows were laid out for, with the stand-ins tried in order where
// a font is not installed. A Linux desktop seldom has Tahoma or Courier New, and
// its default sans-serif font is wide enough to cut the designed texts off, so the
// stand-ins are fonts Debian ships with close widths: at 8 points Liberation Sans
// and Arimo (Arial's widths) come within a pixel or two of Tahoma on these texts,
// and Liberation Mono and Cousine have Courier New's widths. Where none of them is
// installed, fontconfig's choice for the designed name stands in.
#pragma once

#include <QFont>
#include <QStringList>

namespace qv {

// Tahoma, as every window and its controls use it.
inline QFont DesignedFont(int pointSize = 8) {
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(pointSize);
    return font;
}

// Courier New, the fixed-pitch font of the self-test report.
inline QFont DesignedFixedFont(int pointSize = 8) {
    QFont font;
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"), QStringLiteral("Cousine")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(pointSize);
    return font;
}

}  // namespace qv
