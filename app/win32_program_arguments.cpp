/*
 * Takes the arguments from CommandLineWords() and leaves argv unused; words and file names are
 * converted as UTF-8 in both directions.
 */
#include "platform/win32_command_line.h"
#include "program_arguments.h"

namespace qv {

QStringList ProgramArguments(int, char*[]) {
    QStringList arguments;
    for (const std::string& word : CommandLineWords()) arguments << QString::fromStdString(word);
    return arguments;
}

std::string PlatformFileName(const QString& name) { return name.toStdString(); }

}  // namespace qv
