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

FileLocations ScriptFileLocations(const std::string& moduleFile) {
    const std::filesystem::path moduleFolder = std::filesystem::absolute(FolderOf(moduleFile));
    std::filesystem::path programFolder = moduleFolder;
    // The build folder's layout, then the installed one.
    for (const char* relative : {"../app", "../../../bin"}) {
        const std::filesystem::path candidate = (moduleFolder / relative).lexically_normal();
        std::error_code ignored;
        if (std::filesystem::exists(candidate / kNeighbour, ignored)) {
            programFolder = candidate;
            break;
        }
    }
    return SystemFileLocations((programFolder / kScriptProgramName).lexically_normal().string());
}

ScriptSettings ScriptSettingsFor(const std::optional<std::string>& port, const std::optional<std::string>& config,
                                 double timeoutSeconds, std::optional<bool> fastReplies, const std::string& moduleFile) {
    ScriptSettings settings;
    settings.files = ScriptFileLocations(moduleFile);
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
