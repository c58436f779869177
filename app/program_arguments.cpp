/*
 * Decodes the arguments with QFile::decodeName and encodes file names with its counterpart
 * encodeName, so both directions follow one convention.
 */
#include "program_arguments.h"

#include <QFile>

namespace qv {

QStringList ProgramArguments(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QFile::decodeName(argv[i]);
    return arguments;
}

std::string PlatformFileName(const QString& name) { return QFile::encodeName(name).toStdString(); }

}  // namespace qv
