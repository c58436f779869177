/*
 * Turns the argument list into a CommandLine without printing or exiting; that is left to the
 * caller. The checks run in a fixed order: a parse error first, then help, version, stray
 * arguments and empty values, and the first that applies returns at once. Only a run that passes
 * them all gets its port, configuration file and service view filled in.
 */
#include "command_line.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include "platform/build_info.h"

namespace qv {

namespace {

const QString kProgramName = QStringLiteral("quorvantidel");

// Qt's own help text names the program after the application object, which
// does not exist yet while the command line is read.
QString UsageLine() { return QStringLiteral("Usage: %1 [options]\n").arg(kProgramName); }

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Control program of the Quorvantidel broadband light source."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Show the version and the build's revision and exit."));
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("Use the serial port NAME for this run; the saved port stays as it is. "
                       "A name with a \"/\" is a path, any other is looked up in /dev/."),
        QStringLiteral("NAME"));
    const QCommandLineOption config(QStringLiteral("config"),
                                    QStringLiteral("Use FILE as the configuration file."), QStringLiteral("FILE"));
    const QCommandLineOption serviceView(
        QStringLiteral("service-view"),
        QStringLiteral("Open the service view (parameter display, recording) for this run."));
    parser.addOptions({help, version, port, config, serviceView});

    CommandLine result;
    // Returns a copy of result, so one return statement ends the parse with action and text both
    // set.
    auto fail = [&result](const QString& text) {
        result.action = CommandLine::Action::Error;
        result.text = text;
        return result;
    };
    // parse() reports a bad option back, where process() would print and end the program itself.
    if (!parser.parse(arguments)) return fail(parser.errorText());
    if (parser.isSet(help)) {
        result.action = CommandLine::Action::Help;
        QString text = parser.helpText();
        // Swaps the first line of Qt's text, newline included, for UsageLine(). Without a newline,
        // -1 + 1 = 0 characters are removed and the usage is put in front.
        text.replace(0, text.indexOf(QLatin1Char('\n')) + 1, UsageLine());
        result.text = text;
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CommandLine::Action::Version;
        return result;
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst()));
    // "--port=" sets the option with an empty value, which further on would look the same as no
    // --port.
    if (parser.isSet(port) && parser.value(port).isEmpty()) return fail(QStringLiteral("--port needs a port name."));
    if (parser.isSet(config) && parser.value(config).isEmpty())
        return fail(QStringLiteral("--config needs a file name."));

    result.portForThisRun = parser.value(port);
    // Made absolute against the current folder: in /home/u, "--config a.ini" gives /home/u/a.ini.
    // It stays empty without --config, and PrepareRun then keeps the usual file.
    if (parser.isSet(config)) result.configFile = QFileInfo(parser.value(config)).absoluteFilePath();
    result.serviceView = parser.isSet(serviceView);
    return result;
}

}  // namespace qv
