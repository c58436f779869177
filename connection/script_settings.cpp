#include "script_settings.h"

#include <filesystem>

#include "failure.h"
#include "platform/program_dir.h"

namespace qv {

namespace {

constexpr char kScriptProgramName[] = "quorvantidel-python";
// A program every build and every install has beside the module.
constexpr char kNeighbour[] = "quorvantidel-cli";

}  // namespace

FileLocations ScriptFileLocations(const std::string& libraryFile) {
    const std::filesystem::path moduleFolder = std::filesystem::absolute(FolderOf(libraryFile));
    // Beside the programs (the Windows installer), the build folder's layouts
    // (build/<preset>/c_interface/, build/<preset>/python/quorvantidel/), then the
    // installed ones (lib/quorvantidel/ and Debian's lib/<multiarch>/quorvantidel/
    // beside bin/).
    for (const char* relative : {".", "../app", "../../app", "../../bin", "../../../bin"}) {
        const std::filesystem::path candidate = (moduleFolder / relative).lexically_normal();
        std::error_code ignored;
        if (std::filesystem::exists(candidate / kNeighbour, ignored))
            return SystemFileLocations((candidate / kScriptProgramName).lexically_normal().string());
    }
    // Installed on its own (a wheel in a Python's site-packages): the files of
    // the installed programs, whose folder is not known.
    return UserFileLocations((moduleFolder / kScriptProgramName).lexically_normal().string());
}

ScriptSettings ScriptSettingsFor(const std::optional<std::string>& port, const std::optional<std::string>& config,
                                 double timeoutSeconds, std::optional<bool> fastReplies, const std::string& libraryFile) {
    ScriptSettings settings;
    settings.files = ScriptFileLocations(libraryFile);
    settings.configurationFile = ConfigurationFile(config, settings.files.configFile);
    settings.configuration = ReadConfiguration(settings.configurationFile);
    settings.portName = port.value_or(settings.configuration.portName);
    settings.timeoutSeconds = timeoutSeconds;
    settings.fastReplies = fastReplies.value_or(settings.configuration.fastReplies);
    if (settings.portName.empty())
        throw Failure(kPortError, "No port given, and none is saved in " + settings.configurationFile);
    return settings;
}

}  // namespace qv
