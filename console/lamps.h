// The colours of the main window's lamps and the rules that choose them.
#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

#include <algorithm>

#include "driver/uSLDriverUnit.h"

namespace qv {

inline QColor LimeColour() { return QColor(0, 255, 0); }
inline QColor YellowColour() { return QColor(255, 255, 0); }
inline QColor RedColour() { return QColor(255, 0, 0); }
// The system colour of button surfaces, as the window's palette gives it.
inline QColor ButtonFaceColour(const QWidget& window) { return window.palette().color(QPalette::Button); }

// The channels the instrument reported, 0 to 4: slots beyond the count keep the
// flags of an earlier instrument and must not be read as this one's.
inline int ReportedChannels(const TSLDriver& driver) { return std::clamp<int>(driver.ChannelCount, 0, 4); }

// A fault outranks waiting for temperature, which outranks light.
inline QColor ChannelLampColour(const TSLDChannel& channel, const QColor& buttonFace) {
    QColor colour = buttonFace;
    if (channel.SldOn) colour = LimeColour();
    if (channel.Active && !channel.TemperatureStable) colour = YellowColour();
    if (channel.TecError || channel.Fault) colour = RedColour();
    return colour;
}

inline bool AnySldOn(const TSLDriver& driver) {
    for (int n = 1; n <= ReportedChannels(driver); ++n)
        if (driver.Channel(n).SldOn) return true;
    return false;
}

}  // namespace qv
