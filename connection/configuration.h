// What the command-line program and a script's connection take from the window
// program's configuration file: the saved port, the trace log switch, the
// service access code, the power-on delay and the fast replies, read by the
// same rules and with the same defaults.
#pragma once

#include <optional>
#include <string>

namespace qv {

struct Configuration {
    std::string portName;  // empty when none is saved
    bool errorLog = false;
    std::string serviceCode;
    int powerOnDelayMs = 0;
    bool fastReplies = false;
};

// A missing file reads as the defaults.
Configuration ReadConfiguration(const std::string& path);

// The configuration file of this run: the one given with --config, made absolute
// against the current folder as the window program makes it, or else `usual`.
std::string ConfigurationFile(const std::optional<std::string>& given, const std::string& usual);

}  // namespace qv
