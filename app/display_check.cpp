#include "display_check.h"

#include <sstream>

namespace qv {

namespace {

// A Qt platform plugin name, without its ":options", is usable when the display
// server it talks to is named; plugins that draw elsewhere (offscreen, minimal,
// vnc, eglfs, linuxfb) are taken as usable.
bool PlatformUsable(const std::string& entry, const EnvironmentReader& environment) {
    const std::string name = entry.substr(0, entry.find(':'));
    if (name == "xcb") return !environment("DISPLAY").empty();
    if (name.rfind("wayland", 0) == 0) return !environment("WAYLAND_DISPLAY").empty();
    return !name.empty();
}

}  // namespace

std::string MissingDisplayMessage(const EnvironmentReader& environment) {
    const std::string platforms = environment("QT_QPA_PLATFORM");
    if (platforms.empty()) {
        if (!environment("DISPLAY").empty() || !environment("WAYLAND_DISPLAY").empty()) return std::string();
        return "quorvantidel: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set); "
               "start it in a desktop session, or under xvfb-run";
    }
    // A list such as "wayland;xcb": Qt takes the first one that works.
    std::istringstream list(platforms);
    for (std::string entry; std::getline(list, entry, ';');)
        if (PlatformUsable(entry, environment)) return std::string();
    return "quorvantidel: no display for the Qt platform \"" + platforms +
           "\" (DISPLAY or WAYLAND_DISPLAY is not set); start it in a desktop session, or under xvfb-run";
}

}  // namespace qv
