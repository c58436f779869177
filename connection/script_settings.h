// What a script's connection starts from: the port, and the files of the
// programs. The C interface's library lies beside the programs (the Windows
// installer), in the build folder (build/<preset>/c_interface/ beside
// build/<preset>/app/, and its copy in the Python package
// build/<preset>/python/quorvantidel/) or installed (/usr/lib/<multiarch>/
// quorvantidel/ beside /usr/bin/), and takes their files as they take them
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

// libraryFile: the path of the library's own file.
FileLocations ScriptFileLocations(const std::string& libraryFile);

// The port given, or else the one saved in the configuration file: `config`, or
// the programs' own. Raises Failure (3) when neither names one. fastReplies:
// none leaves them to the configuration file's key, as the command line does
// without --fast-replies.
ScriptSettings ScriptSettingsFor(const std::optional<std::string>& port, const std::optional<std::string>& config,
                                 double timeoutSeconds, std::optional<bool> fastReplies, const std::string& libraryFile);

}  // namespace qv
