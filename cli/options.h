// The command line: one subcommand with its arguments, and the options every
// subcommand takes. Parsing is free of any I/O so that it can be checked alone.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qv::cli {

enum class Command { None, Help, Version, Ports, Identify, Status, Remote, Local, Sld, Attenuation, Switch, SelfTest, Record, Send };

struct Options {
    Command command = Command::None;
    std::optional<std::string> port;  // none: the window program's saved port
    std::optional<std::string> configFile;  // --config FILE; none: the window program's configuration file
    double timeoutSeconds = 10;       // waiting for an answer or for a reported state
    bool fastReplies = false;         // --fast-replies: exchanges end once the reply is in

    // identify, status
    bool json = false;
    std::optional<double> watchSeconds;

    // sld, switch: the target and the state asked for
    int sld = 0;  // 1 to 4, or 9 for all
    int switchNumber = 0;  // 1 to 4, 6 or 7: the instrument's own switch numbers
    bool on = false;
    int attenuationStep = 0;

    // selftest
    std::string reportPath;
    std::string textPath;
    bool yes = false;

    // record
    double intervalSeconds = 0;
    std::optional<double> durationSeconds;
    std::string outPath;  // empty: standard output
    bool csv = false;

    // send
    std::string rawCommand;
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the command line is sound
};

// args: the arguments after the program name.
ParseResult ParseCommandLine(const std::vector<std::string>& args);

// The text of --help: subcommands, options and exit statuses.
std::string HelpText();

// The name of the command as typed, for messages.
std::string CommandName(Command command);

}  // namespace qv::cli
