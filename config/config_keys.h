// The configuration file and every section and key the program reads or writes.
#pragma once

#include "platform/file_locations.h"

namespace qv::config {

inline constexpr const char* kFileName = kConfigFileName;  // where it lies: FileLocations

inline constexpr const char* kServiceSection = "SERVICE";
inline constexpr const char* kServiceView = "SERVICEVIEW";  // boolean, set by hand
inline constexpr const char* kErrLog = "ERRLOG";            // boolean, set by hand
inline constexpr const char* kServiceCode = "SERVICECODE";  // four characters, set by hand
inline constexpr const char* kDefaultServiceCode = "H0H3";

inline constexpr const char* kSettingsSection = "SETTINGS";
inline constexpr const char* kPowerOnDelay = "POWERONDELAY";  // [ms], set by hand
inline constexpr int kDefaultPowerOnDelay = 3000;
// Boolean, set by hand: exchanges end once their reply line is in (TSLDriver::FastReplies).
inline constexpr const char* kFastReplies = "FASTREPLIES";

inline constexpr const char* kComPortSection = "COMPORT";
inline constexpr const char* kPortName = "NAME";  // written by the settings dialog

// The window state section is the window's name; these are its keys.
inline constexpr const char* kWindowState = "WindowState";  // 0 normal, 1 minimized, 2 maximized
inline constexpr const char* kTop = "Top";
inline constexpr const char* kLeft = "Left";
inline constexpr const char* kEditTextSuffix = "_Text";  // after an edit's name

}  // namespace qv::config
