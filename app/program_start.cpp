/*
 * Does the start-up work on either side of creating the application object. PrepareRun turns the
 * parsed command line into printed text and an exit code, or into a filled RunRequest when the
 * program is to go on. SetProgramIdentity needs the application object and so runs after it.
 */
#include "program_start.h"

#include <QApplication>

#include <cstdio>

#include "command_line.h"
#include "display_check.h"
#include "program_arguments.h"
#include "platform/build_info.h"

namespace qv {

namespace {

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    if (!text.endsWith(QLatin1Char('\n'))) std::fputc('\n', stream);
}

QString FilesText(const FileLocations& files) {
    // One arg() call with all four values fills the places in a single pass, so a "%2" inside a
    // path is left as it is.
    return QStringLiteral("\nFiles of this user (%1):\n"
                          "  configuration  %2\n  record file    %3\n  trace log      %4\n")
        .arg(QString::fromUtf8(kFileLocationRule), QString::fromStdString(files.configFile),
             QString::fromStdString(files.recordFile), QString::fromStdString(files.traceLog));
}

}  // namespace

std::optional<int> PrepareRun(int argc, char* argv[], RunRequest& run) {
    const CommandLine commandLine = ParseCommandLine(ProgramArguments(argc, argv));
    switch (commandLine.action) {
        case CommandLine::Action::Help:
            Print(stdout, commandLine.text + FilesText(SystemFileLocations()));
            return 0;
        case CommandLine::Action::Version:
            Print(stdout, QString::fromStdString(VersionText("quorvantidel")));
            return 0;
        case CommandLine::Action::Error:
            Print(stderr, QStringLiteral("quorvantidel: %1\nTry 'quorvantidel --help'.").arg(commandLine.text));
            return 2;
        case CommandLine::Action::Run:
            break;
    }
    // Comes after the switch, so help, version and command line errors are answered without a
    // display too.
    if (const std::string missing = MissingDisplayMessage(); !missing.empty()) {
        std::fprintf(stderr, "%s\n", missing.c_str());
        return 1;
    }

    run.files = SystemFileLocations();
    CreateFolders(run.files);
    // Replaced only after CreateFolders, which therefore works on the usual locations and not on
    // the folder of a --config file.
    if (!commandLine.configFile.isEmpty()) run.files.configFile = PlatformFileName(commandLine.configFile);
    run.portForThisRun = commandLine.portForThisRun.toLocal8Bit().toStdString();
    run.serviceView = commandLine.serviceView;
    return std::nullopt;
}

void SetProgramIdentity() {
    QApplication::setApplicationName(QStringLiteral("Quorvantidel"));
    QApplication::setApplicationVersion(QString::fromLatin1(BuildVersion()));
    QGuiApplication::setDesktopFileName(QStringLiteral(QV_APP_ID));
    SetProgramIcon();
}

}  // namespace qv
