/*
 * Parses the arguments, answers what needs no instrument, then opens a session, runs one command
 * and turns the outcome into an exit status. Usage, configuration, port name and output files are
 * checked before the connection is made. A Failure thrown while the session is in use is caught
 * next to it, so that the session is finished first; RunCli turns what else escapes Run as a
 * standard exception into a message and a status.
 */
#include "cli.h"

#include <unistd.h>

#include "commands.h"
#include "connection/configuration.h"
#include "connection/failure.h"
#include "connection/report_files.h"
#include "platform/build_info.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/system_serial_port.h"
#include "serial_ports_text.h"
#include "stop_signal.h"

namespace qv::cli {

namespace {

int UsageError(const std::string& text) {
    Tell(text + "\nTry '" + kProgram + " --help'.");
    return kUsage;
}

// The failure's message, if it has one, and its exit status.
int Report(const Failure& failure) {
    if (*failure.what() != '\0') Tell(failure.what());
    return failure.Code();
}

// The files a command will write, checked before the instrument is touched.
int CheckOutputFiles(const Options& options) {
    std::vector<std::string> files;
    if (options.command == Command::SelfTest) files = {RtfReportPath(options.reportPath), options.textPath};
    if (options.command == Command::Record) files = {options.outPath};
    for (const std::string& file : files) {
        // An empty path is passed over, so an output left out does not fail the check.
        if (file.empty()) continue;
        const std::string why = WhyNotWritable(file);
        if (!why.empty()) {
            Tell("cannot write " + file + ": " + why);
            return kFileError;
        }
    }
    return kDone;
}

int RunOnInstrument(CommandContext& c) {
    switch (c.options.command) {
    case Command::Identify: return RunIdentify(c);
    case Command::Status: return RunStatus(c);
    case Command::Remote: return RunRemote(c);
    case Command::Local: return RunLocal(c);
    case Command::Sld: return RunSld(c);
    case Command::Attenuation: return RunAttenuation(c);
    case Command::Switch: return RunSwitch(c);
    case Command::SelfTest: return RunSelfTest(c);
    case Command::Record: return RunRecord(c);
    case Command::Send: return RunSend(c);
    // Help, Version and Ports were answered in Run and do not get here.
    default: return kUsage;
    }
}

int Run(const Options& options, const ProgramEnvironment& environment) {
    // Worked out before any command because the help prints it. The file itself is read further
    // down, so help, version and ports do not depend on its content.
    const std::string configurationPath = ConfigurationFile(options.configFile, environment.files.configFile);
    if (options.command == Command::Help) {
        Print(HelpText() + "\nConfiguration file: " + configurationPath + "\n");
        return kDone;
    }
    if (options.command == Command::Version) {
        Print(VersionText(kProgram));
        return kDone;
    }
    if (options.command == Command::Ports) {
        const std::vector<PortEntry> ports = environment.ports.ListPorts();
        Print(options.json ? PortsJson(ports) : PortsText(ports));
        return kDone;
    }
    if (options.command == Command::SelfTest && !options.yes && ::isatty(STDIN_FILENO) != 1)
        return UsageError("selftest asks for confirmation at the terminal; give --yes when no one is there to answer");

    const Configuration configuration = ReadConfiguration(configurationPath);
    // The option wins over the saved name. An option holding an empty name wins as well, and then
    // ends in the usage error below.
    const std::string port = options.port.value_or(configuration.portName);
    if (port.empty()) return UsageError("no port given, and none is saved in " + configurationPath + "; use --port NAME");
    if (const int code = CheckOutputFiles(options); code != kDone) return code;

    if (configuration.errorLog) CreateFolders(environment.files);
    SystemClock clock;
    Session session({port, options.timeoutSeconds, configuration.errorLog, environment.files.traceLog, environment.locale,
                     configuration.powerOnDelayMs, options.fastReplies || configuration.fastReplies},
                    std::make_unique<SystemSerialPort>(), clock, SignalStopSource(), Tell);
    CommandContext context{options, configuration, session, environment.ports};
    try {
        session.Connect();
        const int code = RunOnInstrument(context);
        // Finish runs whether the command returned or threw a Failure, and also after a status
        // other than kDone, so the session is ended before the status leaves Run.
        session.Finish();
        return code;
    } catch (const Failure& failure) {
        // The message is printed only after the session is finished; the caught failure stays
        // valid until the end of this handler.
        session.Finish();
        return Report(failure);
    }
}

}  // namespace

int RunCli(const std::vector<std::string>& args, const ProgramEnvironment& environment) {
    const ParseResult parsed = ParseCommandLine(args);
    if (!parsed.error.empty()) return UsageError(parsed.error);
    // A Failure keeps its own status, a file error gives kFileError, and other standard exceptions
    // give kRefused. Parsing stays outside because it reports a bad command line through
    // parsed.error.
    try {
        return Run(parsed.options, environment);
    } catch (const Failure& failure) {
        return Report(failure);
    } catch (const EInOutError& e) {
        Tell(e.what());
        return kFileError;
    } catch (const std::exception& e) {
        Tell(e.what());
        return kRefused;
    }
}

}  // namespace qv::cli
