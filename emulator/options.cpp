/*
 * Turns the argument list into one Options value in a single pass from left to right. Two lookup
 * tables map option names to small handlers, one for plain switches and one for options that take
 * a value. A handler either stores a setting or appends a line of the control language to
 * controlCommands. The first word without a leading dash ends the pass and gathers the rest as the
 * command to send. Paths still missing are filled in last, the control path from the link path.
 */
#include "options.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::emu {

// A const array at namespace scope would be private to this file; the extern declaration in the
// header is what lets other files link to it. The text ends in a newline, so callers can print it
// as it is.
const char kUsage[] =
    "usage: quorvantidel-emulator [options]\n"
    "       quorvantidel-emulator [--link PATH | --control PATH] COMMAND [ARGUMENT...]\n"
    "A simulated Quorvantidel light source on a pseudo-terminal. Prints the port path\n"
    "(a symbolic link to the pseudo-terminal) on its first line and answers until stopped.\n"
    "With a COMMAND, sends that control command to the running emulator instead, prints\n"
    "its answer and exits: 0 on OK, 1 on ERR, 3 when no emulator answers. For example\n"
    "    quorvantidel-emulator fault 4 on\n"
    "    quorvantidel-emulator --control /tmp/port.ctl state\n"
    "    quorvantidel-emulator help           (the control commands)\n"
    "\n"
    "  --link PATH            port path (default $XDG_RUNTIME_DIR/quorvantidel-emulator\n"
    "                         or /tmp/quorvantidel-emulator-UID)\n"
    "  --control PATH         control socket (default: link path + .ctl)\n"
    "  --log FILE             append received lines, replies and events to FILE\n"
    "  --model TEXT           model text, last letter S/D/T/Q = 1..4 SLDs (default QVM-Q)\n"
    "  --firmware V           firmware version, e.g. 1.2 or 2.1 (default 1.2)\n"
    "  --serial TEXT          serial number, six characters (default 123456)\n"
    "  --access-code TEXT     service access code (default H0H3)\n"
    "  --remote               start under remote control\n"
    "  --stabilise-ms MS      temperature stabilisation time after activation (default 3000)\n"
    "  --attenuator yes|no    the optical unit carries an attenuator (default yes)\n"
    "  --noise yes|no         measured values wander a little (default yes)\n"
    "  --power-limit MW       power limit in mW, 0..255 (default 25)\n"
    "  --wavelength NM        wavelength in nm (default 840)\n"
    "  --temperature C        housing temperature (default 25)\n"
    "  --answer-ms MS         the instrument's answer time: each reply begins MS\n"
    "                         milliseconds after its command (default 0, at once)\n"
    "  --answer-spread MS     a random 0..MS milliseconds more for each reply (default 0)\n"
    "faults (all can be changed at run time through the control socket):\n"
    "  --delay MS             answer MS milliseconds late\n"
    "  --split BYTES          answer in pieces of BYTES bytes ...\n"
    "  --gap MS               ... MS milliseconds apart\n"
    "  --silent               answer nothing\n"
    "  --garbage N            N junk bytes before every reply\n"
    "  --interlock-open       the interlock is open\n"
    "  --tec-error N          TEC error on SLD N\n"
    "  --fault N              fault on SLD N\n"
    "  --current-limit N      SLD N reports its current limit\n"
    "  --unstable N           SLD N never stabilises\n"
    "  --save-error           SE answers SE0\n"
    "  --control-command LINE any control command, run at start (repeatable)\n"
    "  --help                 this text\n"
    "  --version              the version and the build's revision\n";

namespace {

bool IsDirectory(const char* path) {
    struct stat st {};
    // getenv gives null for an unset variable, so null and empty are ruled out before stat sees
    // the path.
    return path && *path && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Leaves out untouched unless the whole text is a number within min..max, both ends included.
bool ParseInt(const std::string& s, int min, int max, int& out) {
    try {
        std::size_t used = 0;
        const int v = std::stoi(s, &used);
        // stoi stops at the first character that is no digit, so "12ms" gives 12 with used 2 of 4;
        // comparing the lengths rejects it.
        if (used != s.size() || v < min || v > max) return false;
        out = v;
        return true;
    } catch (const std::exception&) {
        // stoi throws both for text without a number and for one too large for int; either way the
        // value is simply refused.
        return false;
    }
}

bool ParseYesNo(const std::string& s, bool& out) {
    if (s == "yes") { out = true; return true; }
    if (s == "no") { out = false; return true; }
    return false;
}

// "1.2" or "12" -> "12": the identification carries the two digits.
bool ParseFirmware(const std::string& s, std::string& out) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (s.size() == 3 && digit(s[0]) && s[1] == '.' && digit(s[2])) {
        // The braces build a string from two characters, so "2.1" becomes "21".
        out = {s[0], s[2]};
        return true;
    }
    if (s.size() == 2 && digit(s[0]) && digit(s[1])) {
        out = s;
        return true;
    }
    return false;
}

}  // namespace

std::string DefaultLinkPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (IsDirectory(runtime)) return std::string(runtime) + "/quorvantidel-emulator";
    // /tmp is shared between users, so the user id keeps their default links apart.
    return "/tmp/quorvantidel-emulator-" + std::to_string(::getuid());
}

// Stops at the first argument it cannot accept, with error set; by then o may already hold the
// settings of earlier arguments.
bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
    InstrumentConfig& ic = o.instrument;
    // Both values go into one "split" command, so they are held as text until all arguments have
    // been read, whichever comes first.
    std::string split, gap;
    // Options that only switch something on, and those that take a value.
    const std::map<std::string, std::function<bool()>> flags = {
        {"--help", [&] { return o.help = true; }},
        {"--version", [&] { return o.version = true; }},
        {"--remote", [&] { return ic.remote = true; }},
        {"--silent", [&] { o.controlCommands.push_back("silent on"); return true; }},
        {"--interlock-open", [&] { o.controlCommands.push_back("interlock open"); return true; }},
        {"--save-error", [&] { o.controlCommands.push_back("save-error on"); return true; }},
    };
    auto channelFault = [&](const char* cmd) {
        // cmd is captured by value because the inner function runs after this parameter is gone.
        // "--fault 4" appends "fault 4 on"; the channel text is not checked here.
        return [&o, cmd](const std::string& v) { o.controlCommands.push_back(std::string(cmd) + " " + v + " on"); return true; };
    };
    // A handler that returns false turns into the "bad value" message below. Those that append
    // control commands return true whatever the text, so their values are judged only when the
    // commands are run.
    const std::map<std::string, std::function<bool(const std::string&)>> valued = {
        {"--link", [&](const std::string& v) { o.linkPath = v; return !v.empty(); }},
        {"--control", [&](const std::string& v) { o.controlPath = v; return !v.empty(); }},
        {"--log", [&](const std::string& v) { o.logPath = v; return !v.empty(); }},
        {"--model", [&](const std::string& v) { ic.model = v; return !v.empty(); }},
        {"--firmware", [&](const std::string& v) { return ParseFirmware(v, ic.firmware); }},
        {"--serial", [&](const std::string& v) { ic.serial = v; return !v.empty(); }},
        {"--access-code", [&](const std::string& v) { ic.accessCode = v; return true; }},
        {"--stabilise-ms", [&](const std::string& v) { return ParseInt(v, 0, 3600000, ic.stabiliseMs); }},
        {"--attenuator", [&](const std::string& v) { return ParseYesNo(v, ic.attenuator); }},
        {"--noise", [&](const std::string& v) { return ParseYesNo(v, ic.noise); }},
        {"--power-limit", [&](const std::string& v) { return ParseInt(v, 0, 255, ic.powerLimit); }},
        {"--wavelength", [&](const std::string& v) { return ParseInt(v, 0, 2550, ic.wavelength); }},
        {"--temperature", [&](const std::string& v) { return ParseInt(v, -128, 127, ic.temperature); }},
        {"--answer-ms", [&](const std::string& v) { return ParseInt(v, 0, 600000, o.answerMs); }},
        {"--answer-spread", [&](const std::string& v) { return ParseInt(v, 0, 600000, o.answerSpreadMs); }},
        {"--delay", [&](const std::string& v) { o.controlCommands.push_back("delay " + v); return true; }},
        {"--split", [&](const std::string& v) { split = v; return true; }},
        {"--gap", [&](const std::string& v) { gap = v; return true; }},
        {"--garbage", [&](const std::string& v) { o.controlCommands.push_back("garbage " + v); return true; }},
        {"--tec-error", channelFault("tec-error")},
        {"--fault", channelFault("fault")},
        {"--current-limit", channelFault("current-limit")},
        {"--unstable", channelFault("unstable")},
        {"--control-command", [&](const std::string& v) { o.controlCommands.push_back(v); return true; }},
    };

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An empty argument is not taken as a command word; it goes on to the lookup and is
        // reported as an unknown option.
        if (!arg.empty() && arg.front() != '-') {
            // The first word that is not an option starts the control command;
            // everything after it belongs to the command.
            for (int j = i; j < argc; ++j) o.commandToSend += (j > i ? " " : "") + std::string(argv[j]);
            break;
        }
        std::string value;
        bool hasValue = false;
        // Splits at the first equals sign only, so "--link=/tmp/a=b" gives the value "/tmp/a=b".
        // Arguments with a single dash are not split.
        if (const auto eq = arg.find('='); eq != std::string::npos && arg.compare(0, 2, "--") == 0) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        // A switch written with a value, such as "--silent=1", is passed over here and ends as an
        // unknown option.
        if (const auto f = flags.find(arg); f != flags.end() && !hasValue) {
            f->second();
            continue;
        }
        const auto v = valued.find(arg);
        if (v == valued.end()) {
            error = "unknown option " + arg;
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= argc) {
                error = "option " + arg + " needs a value";
                return false;
            }
            // The next argument is the value even when it begins with a dash, which lets
            // "--temperature -5" work. Advancing i keeps it from being read again as an option.
            value = argv[++i];
        }
        if (!v->second(value)) {
            error = "bad value for " + arg + ": " + value;
            return false;
        }
    }
    // "--split 3" alone becomes "split 3 0" and "--gap 20" alone becomes "split 0 20". The command
    // is appended after the loop, so it follows every other control command, including those given
    // with --control-command.
    if (!split.empty() || !gap.empty())
        o.controlCommands.push_back("split " + (split.empty() ? "0" : split) + " " + (gap.empty() ? "0" : gap));
    // The link path must be settled before the control path is built from it. This also happens
    // when a command is to be sent, so "--link PATH" alone is enough to name the socket of the
    // emulator meant.
    if (o.linkPath.empty()) o.linkPath = DefaultLinkPath();
    if (o.controlPath.empty()) o.controlPath = o.linkPath + ".ctl";
    return true;
}

}  // namespace qv::emu
