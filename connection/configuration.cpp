/*
 * Reads the program's settings from an INI file into a Configuration, with a default for each key,
 * and settles which file path to use. Values are passed on as read, with no range check here.
 */
#include "configuration.h"

#include <filesystem>

#include "config/config_keys.h"
#include "platform/file_access.h"
#include "platform/ini_file.h"

namespace qv {

Configuration ReadConfiguration(const std::string& path) {
    const IniFile ini(path);
    Configuration c;
    c.portName = ini.ReadString(config::kComPortSection, config::kPortName, "");
    c.errorLog = ini.ReadBool(config::kServiceSection, config::kErrLog, false);
    c.serviceCode = ini.ReadString(config::kServiceSection, config::kServiceCode, config::kDefaultServiceCode);
    c.powerOnDelayMs = ini.ReadInteger(config::kSettingsSection, config::kPowerOnDelay, config::kDefaultPowerOnDelay);
    c.fastReplies = ini.ReadBool(config::kSettingsSection, config::kFastReplies, false);
    return c;
}

std::string ConfigurationFile(const std::optional<std::string>& given, const std::string& usual) {
    if (!given) return usual;
    // A relative path is resolved against the current directory and its dot parts are folded by
    // text alone: "../a.ini" given in /home/x becomes /home/a.ini.
    return PathText(std::filesystem::absolute(FilePath(*given)).lexically_normal());
}

}  // namespace qv
