/*
 * Turns the arguments after the program name into an Options, or into an error text for the person
 * who typed them. One pass sets the option fields and collects the other words, then the first
 * word is looked up as the command, the options given are checked against that command's set, and
 * the remaining words are read as its arguments. Each step returns an empty string for success,
 * and the first error ends the parse. Options may stand before or after the command, which is why
 * their check has to wait until the command is known.
 */
#include "options.h"

#include <charconv>
#include <cmath>
#include <map>
#include <set>

namespace qv::cli {

namespace {

// What a command name, the key of the map below, stands for.
struct CommandInfo {
    Command command;
    std::set<std::string> options;  // besides the ones every command takes
};

// The table serves the lookup of a typed name, the check of its options and the way back from a
// Command to its name. It is built at the first call and lives until the program ends, so
// references and iterators into it stay valid.
const std::map<std::string, CommandInfo>& Commands() {
    static const std::map<std::string, CommandInfo> commands{
        {"ports", {Command::Ports, {"--json"}}},
        {"identify", {Command::Identify, {"--json"}}},
        {"status", {Command::Status, {"--json", "--watch"}}},
        {"remote", {Command::Remote, {}}},
        {"local", {Command::Local, {}}},
        {"sld", {Command::Sld, {}}},
        {"attenuation", {Command::Attenuation, {}}},
        {"switch", {Command::Switch, {}}},
        {"selftest", {Command::SelfTest, {"--report", "--text", "--yes"}}},
        {"record", {Command::Record, {"--interval", "--duration", "--out", "--csv"}}},
        {"send", {Command::Send, {}}},
    };
    return commands;
}

// An option belongs in exactly one of kFlags and kValued, or ReadOptions calls it unknown. It must
// also be in kCommon or in a command's own set, or ParseCommandLine turns it down; --help and
// --version need neither, as they return before that check.
const std::set<std::string> kFlags{"--json", "--yes", "--csv", "--fast-replies", "--help", "-h", "--version"};
const std::set<std::string> kValued{"--port", "--config", "--timeout", "--watch", "--report", "--text",
                                    "--interval", "--duration", "--out"};
// Taken by every command.
const std::set<std::string> kCommon{"--port", "--config", "--timeout", "--fast-replies"};

// About three years: every time the program waits fits its clocks' counts.
constexpr double kMaxSeconds = 1e8;

// The whole text must be a number: "1.5" is read, while "1,5" and "5s" leave characters over and
// give none. from_chars ignores the locale, so the decimal sign is a point everywhere. It also
// accepts "inf" and "nan", and a nan would slip through both range comparisons, hence isfinite.
// Zero passes; the caller decides whether it makes sense.
std::optional<double> Seconds(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value) || value < 0 || value > kMaxSeconds) return std::nullopt;
    return value;
}

// Empty text, trailing characters, a leading plus sign and numbers too large for an int give none.
// Negative numbers are returned, so callers check the range.
std::optional<int> Integer(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// Only the exact lower-case words count; "ON" or "1" gives none.
std::optional<bool> OnOff(const std::string& text) {
    if (text == "on") return true;
    if (text == "off") return false;
    return std::nullopt;
}

// Reads the options of one command line into `options`, leaving the words that
// are no options in `words`. Returns an error text, or empty.
std::string ReadOptions(const std::vector<std::string>& args, Options& options, std::vector<std::string>& words,
                        std::vector<std::string>& given) {
    // Set by "--": whatever follows is a word even if it starts with a dash, as in "send -- -X".
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // A lone "-" and an empty argument are words. A negative number is not: "attenuation -1"
        // ends as unknown option -1, not as a step out of range.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            words.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::optional<std::string> value;
        // Splits at the first '=', so "--out=a=b.txt" becomes --out with the value "a=b.txt".
        // Arguments with a single dash are not split.
        if (const auto eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
            value = arg.substr(eq + 1);
            arg.erase(eq);
        }
        if (kFlags.count(arg)) {
            if (value) return "option " + arg + " takes no value";
        } else if (kValued.count(arg)) {
            if (!value) {
                if (i + 1 >= args.size()) return "option " + arg + " needs a value";
                // The next argument is taken whatever it looks like: "--out --csv" names a file
                // "--csv" and sets no CSV. The increment keeps the loop from reading it again.
                value = args[++i];
            }
        } else {
            return "unknown option " + arg;
        }
        // Only the name is kept, without its value, to match the entries in the command table.
        given.push_back(arg);

        // Help and Version travel in the command field, and ParseCommandLine returns on them
        // before looking up a word. If both are given, the later one wins.
        if (arg == "--help" || arg == "-h") options.command = Command::Help;
        else if (arg == "--version") options.command = Command::Version;
        else if (arg == "--json") options.json = true;
        else if (arg == "--yes") options.yes = true;
        else if (arg == "--csv") options.csv = true;
        else if (arg == "--fast-replies") options.fastReplies = true;
        else if (arg == "--port") {
            // An empty name would still fill the optional and so count as a port chosen by the
            // user, not as none given.
            if (value->empty()) return "--port needs a port name";
            options.port = *value;
        } else if (arg == "--config") {
            if (value->empty()) return "--config needs a file name";
            options.configFile = *value;
        } else if (arg == "--report") options.reportPath = *value;
        else if (arg == "--text") options.textPath = *value;
        else if (arg == "--out") options.outPath = *value;
        else {
            // The valued options not handled above land here: --timeout, --watch, --interval and
            // --duration. A new valued option needs its own branch before this one unless it takes
            // seconds.
            const auto seconds = Seconds(*value);
            if (!seconds) return arg + " needs a number of seconds up to 100000000, not '" + *value + "'";
            // Tested before the check for zero, because --timeout alone may be 0.
            if (arg == "--timeout") options.timeoutSeconds = *seconds;
            else if (*seconds <= 0) return arg + " needs a number of seconds above 0";
            else if (arg == "--watch") options.watchSeconds = seconds;
            else if (arg == "--interval") options.intervalSeconds = *seconds;
            else options.durationSeconds = seconds;
        }
    }
    return std::string();
}

std::string ReadSld(const std::vector<std::string>& args, Options& options) {
    if (args.size() != 2) return "sld needs an SLD number (or all) and on or off";
    if (args[0] == "all") {
        // 9 is the value Options uses for all SLDs. It is reached only through the word: a typed
        // "9" fails the range check below.
        options.sld = 9;
    } else {
        const auto n = Integer(args[0]);
        if (!n || *n < 1 || *n > 4) return "sld needs an SLD number 1 to 4 or all, not '" + args[0] + "'";
        options.sld = *n;
    }
    const auto on = OnOff(args[1]);
    if (!on) return "sld needs on or off, not '" + args[1] + "'";
    options.on = *on;
    return std::string();
}

std::string ReadSwitch(const std::vector<std::string>& args, Options& options) {
    if (args.size() != 2) return "switch needs a switch number and on or off";
    const auto n = Integer(args[0]);
    // The numbers have a gap: 5 is refused although 6 and 7 are taken.
    if (!n || !((*n >= 1 && *n <= 4) || *n == 6 || *n == 7))
        return "switch needs a switch number 1 to 4, 6 or 7, not '" + args[0] + "'";
    options.switchNumber = *n;
    const auto on = OnOff(args[1]);
    if (!on) return "switch needs on or off, not '" + args[1] + "'";
    options.on = *on;
    return std::string();
}

// Expects the words without the command name, and options.command already set, since that picks
// the rule.
std::string ReadWords(const std::vector<std::string>& args, Options& options) {
    switch (options.command) {
    case Command::Sld: return ReadSld(args, options);
    case Command::Switch: return ReadSwitch(args, options);
    case Command::Attenuation: {
        // A missing step, a second word and a text that is no number all become none here, so one
        // message covers them.
        const auto step = args.size() == 1 ? Integer(args[0]) : std::nullopt;
        if (!step || *step < 0 || *step > 9) return "attenuation needs one step 0 to 9";
        options.attenuationStep = *step;
        return std::string();
    }
    case Command::Send:
        // The command must arrive as one argument, so one containing a space has to be quoted in
        // the shell. It is stored unchanged.
        if (args.size() != 1 || args[0].empty()) return "send needs one command";
        options.rawCommand = args[0];
        return std::string();
    default:
        // Only the first surplus word is named: "status now" gives "status takes no argument
        // 'now'".
        if (!args.empty()) return CommandName(options.command) + " takes no argument '" + args[0] + "'";
        return std::string();
    }
}

// An interval of 0 can only mean that none was given, as ReadOptions refuses a typed 0. The report
// path is empty when --report was left out or typed as "--report=".
std::string CheckRequired(const Options& options) {
    if (options.command == Command::SelfTest && options.reportPath.empty()) return "selftest needs --report FILE.rtf";
    if (options.command == Command::Record && options.intervalSeconds <= 0) return "record needs --interval SECONDS";
    return std::string();
}

}  // namespace

// Searches the table by value. None, Help and Version have no row there and give the program's
// name.
std::string CommandName(Command command) {
    for (const auto& [name, info] : Commands())
        if (info.command == command) return name;
    return "quorvantidel-cli";
}

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult result;
    Options& options = result.options;
    std::vector<std::string> words;
    std::vector<std::string> given;
    result.error = ReadOptions(args, options, words, given);
    if (!result.error.empty()) return result;
    // Past this point a command is required. "sld --help" therefore shows the help without
    // complaining about missing arguments, but an unknown option beside --help is still an error.
    if (options.command == Command::Help || options.command == Command::Version) return result;
    if (words.empty()) {
        result.error = "no command given";
        return result;
    }
    const auto found = Commands().find(words.front());
    if (found == Commands().end()) {
        result.error = "unknown command '" + words.front() + "'";
        return result;
    }
    options.command = found->second.command;
    for (const std::string& option : given) {
        // "status --csv" stops here with "--csv is not an option of status": the option exists,
        // but neither kCommon nor the row for status holds it.
        if (kCommon.count(option) || found->second.options.count(option)) continue;
        result.error = option + " is not an option of " + found->first;
        return result;
    }
    // Leaves only the arguments; found points into the table, not into words, and stays valid.
    words.erase(words.begin());
    result.error = ReadWords(words, options);
    if (result.error.empty()) result.error = CheckRequired(options);
    return result;
}

// Written by hand, apart from the table and the checks above: a changed command, range or default,
// such as the 10 seconds of --timeout, must be changed here too.
std::string HelpText() {
    return R"(Usage: quorvantidel-cli COMMAND [ARGUMENTS] [OPTIONS]

Controls a Quorvantidel light source from scripts and unattended runs.

Commands:
  ports [--json]             the serial ports present, with descriptions and USB identities
  identify [--json]          model, SLD count, firmware and serial number
  status [--json] [--watch SECONDS]
                             control mode, interlock, each SLD's state, output power,
                             temperature, attenuation and switches; --watch repeats
                             every SECONDS until Ctrl+C (--json: one object per line)
  remote                     takes the instrument into remote control (it stays there)
  local                      hands the instrument back to local control
  sld N|all on|off           switches the output of SLD N (1 to 4) or of all SLDs on or
                             off and waits until the instrument reports it; switching on
                             from all off waits the configured power-on delay first
  attenuation STEP           sets the attenuation step (0 to 9)
  switch N on|off            sets a switch: 1 to 4 the enable switch of SLD 1 to 4,
                             6 REMOTE CONTROL, 7 POWER MONITOR; only while all SLDs are off
  selftest --report FILE.rtf [--text FILE.txt] [--yes]
                             runs the self-test and saves its report; --yes answers the
                             prompt to disconnect the optical cable; Ctrl+C stops the run
                             and puts the instrument back
  record --interval SECONDS [--duration SECONDS] [--out FILE] [--csv]
                             writes one line of measured values per interval, in the
                             record file's format (or CSV with a header line), to
                             standard output or appended to FILE; an instrument that
                             goes away is waited for, one that refuses the queries
                             (local control) pauses it for up to --timeout; steps
                             longer than the interval are told once; Ctrl+C ends it
  send COMMAND               sends one raw command and prints the reply (service staff);
                             "send MS" adds the service access code from the
                             configuration file, so the code need not be typed

Options:
  --port NAME        the serial port (a name under /dev/ or a path; COM5 on Windows);
                     default: the port the window program saved in its configuration file
  --config FILE      reads this configuration file instead of the window program's
                     (quorvantidel --config FILE takes the same file)
  --timeout SECONDS  how long to wait for an instrument that does not answer, and for
                     a requested state to be reported (default 10)
  --fast-replies     each exchange ends as soon as the instrument's reply line is in,
                     its fixed wait kept as the time limit (also FASTREPLIES=1 under
                     [SETTINGS] in the configuration file); leave it off for an
                     instrument that needs the fixed waits before it answers
  -h, --help         this text
  --version          the program's version

Reading or changing the instrument's state needs remote control: an instrument found
under local control is taken into remote control for the command and handed back to
local control at the end. One found under remote control stays there. identify and
send change no control mode. Ctrl+C, SIGTERM, SIGQUIT and a hang-up (SIGHUP: the
terminal or the SSH connection gone; on Windows the console window closed, log-off,
shut-down) stop a command at its next safe point and hand the instrument back so.

Exit status:
  0    done
  1    the instrument refused (interlock open, switch off, local control only) or
       reported a fault (also: a self-test finding, a prompt declined)
  2    usage: the command line is wrong
  3    port or connection error: the port cannot be opened, hangs up, or holds no
       supported instrument
  4    no answer from the instrument
  5    a file named on the command line, or standard output, cannot be written
       (a reader that went away, such as head, is not mentioned on standard error)
  130  stopped by Ctrl+C (129 by SIGHUP, 131 by SIGQUIT, 143 by SIGTERM) before the
       command was done; status --watch and record end with 0
)";
}

}  // namespace qv::cli
