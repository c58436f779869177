// What a script's connection starts from: the port, and the files of the
// programs. The Python module lies beside the programs (build/<preset>/python/
// beside build/<preset>/app/; installed, /usr/lib/python3/dist-packages/
// beside /usr/bin/) and takes their files as they take them
// (platform/file_locations.h): their configuration file, with the saved port,
// and their folder for its trace log, quorvantidel-python.err.
#pragma once

#include <optional>
#include <string>

#include "configuration.h"
#include "platform/file_locations.h"

namespace qv {

struct ScriptSettings {
    std::string portName;
    double timeoutSeconds = 10;  // waiting for an answer or for a reported state
    std::string configurationFile;
    Configuration configuration;  // the trace log switch and the power-on delay
    bool fastReplies = false;     // TSLDriver::FastReplies
    FileLocations files;          // where the trace log goes
};

// moduleFile: the path of the module's own file.
FileLocations ScriptFileLocations(const std::string& moduleFile);

// The port given, or else the one saved in the configuration file: `config`, or
// the programs' own. Raises Failure (3) when neither names one. fastReplies:
// none leaves them to the configuration file's key, as the command line does
// without --fast-replies.
ScriptSettings ScriptSettingsFor(const std::optional<std::string>& port, const std::optional<std::string>& config,
                                 double timeoutSeconds, std::optional<bool> fastReplies, const std::string& moduleFile);

}  // namespace qv
