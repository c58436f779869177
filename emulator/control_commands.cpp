/*
 * Runs one control line: it splits the line into words, picks the command by the first and checks
 * the arguments before acting, so a usage error changes nothing. Commands act on the instrument,
 * on the line faults that shape later replies, on the log of received lines, or on the serial line
 * through LinkActions. Every path returns at least one line, with OK or ERR last; the emulator's
 * start-up reads that last line without testing for an empty response.
 */
#include "control_commands.h"

#include <functional>
#include <map>
#include <sstream>

namespace qv::emu {

namespace {

using Words = std::vector<std::string>;
using Response = std::vector<std::string>;

// Sent line by line as data, so no line here may read OK or begin with ERR: the client would take
// it for the end of the response.
const char kHelp[] =
    "help                      this list\n"
    "state                     the instrument's state and the line faults\n"
    "received                  every line received so far: <monotonic ms> <text>\n"
    "clear-received            forget the received lines\n"
    "delay MS                  answer MS milliseconds after the command\n"
    "split BYTES GAP_MS        answer in pieces of BYTES bytes, GAP_MS apart (split 0 0: whole)\n"
    "silent on|off             receive commands but answer none\n"
    "garbage N                 put N junk bytes before every reply (0: none)\n"
    "send TEXT                 write TEXT and CR LF now, unasked (escapes \\r \\n \\xNN)\n"
    "raw TEXT                  write TEXT now without line end (escapes \\r \\n \\xNN)\n"
    "flood N TEXT              write TEXT and CR LF N times a second, unasked (flood 0: stop)\n"
    "interlock open|closed     the remote interlock\n"
    "tec-error N on|off        TEC error on SLD N\n"
    "fault N on|off            fault on SLD N\n"
    "current-limit N on|off    SLD N reports its current limit\n"
    "unstable N on|off         SLD N never reaches a stable temperature\n"
    "save-error on|off         SE answers SE0 (saving failed)\n"
    "temperature C             housing temperature in degrees Celsius\n"
    "switches HH               set the switch byte (hexadecimal) as at the front panel\n"
    "mode local|remote         the control mode, as another program on the line sets it\n"
    "unplug                    close the pseudo-terminal (the program's side hangs up)\n"
    "replug                    a new pseudo-terminal behind the same link\n"
    "quit                      stop the emulator";

// Runs of white space count as one separator, and a blank line gives no words. Commands whose text
// must keep its blanks use RestOfLine instead.
Words Split(const std::string& line) {
    std::istringstream in(line);
    Words words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The text after the first word and one blank, kept as typed.
std::string RestOfLine(const std::string& line) {
    // Blanks before the first word are skipped, but only one after it: "send  a b" with two blanks
    // after send gives " a b". A line of a single word gives an empty text, and so does a line of
    // blanks, since a search from npos finds nothing.
    const auto start = line.find_first_not_of(' ');
    const auto blank = line.find(' ', start);
    return blank == std::string::npos ? std::string() : line.substr(blank + 1);
}

Response Ok() { return {"OK"}; }
Response Err(const std::string& why) { return {"ERR " + why}; }

// The whole word must be a number within the inclusive bounds: "5x" fails because stoll used one
// of its two characters. Words without a number and values too large for long long throw and end
// as false too. On failure out keeps its value.
bool ParseInt(const std::string& s, long long min, long long max, long long& out) {
    try {
        std::size_t used = 0;
        const long long v = std::stoll(s, &used);
        if (used != s.size() || v < min || v > max) return false;
        out = v;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The match is exact, including case, and out stays unchanged when neither word fits. The first
// word given stands for true, which lets interlock pass "open" and mode pass "remote" in that
// place.
bool ParseSwitch(const std::string& s, const char* on, const char* off, bool& out) {
    if (s == on) { out = true; return true; }
    if (s == off) { out = false; return true; }
    return false;
}

// Shared by the commands that take a channel and a switch: "fault 2 on" calls set with channel 2,
// true and the instrument's time. The checks come first, so set never sees a channel outside 1 to
// kMaxChannels.
Response ChannelFault(const Words& w, ControlContext& c,
                      const std::function<void(Instrument&, int, bool, std::int64_t)>& set) {
    long long n = 0;
    bool on = false;
    if (w.size() != 3 || !ParseInt(w[1], 1, Instrument::kMaxChannels, n) || !ParseSwitch(w[2], "on", "off", on))
        return Err("usage: " + w[0] + " N on|off, N from 1 to 4");
    set(c.instrument, static_cast<int>(n), on, c.instrumentMs);
    return Ok();
}

Response OnOff(const Words& w, const std::function<void(bool)>& set) {
    bool on = false;
    if (w.size() != 2 || !ParseSwitch(w[1], "on", "off", on)) return Err("usage: " + w[0] + " on|off");
    set(on);
    return Ok();
}

Response State(ControlContext& c) {
    Response out;
    std::istringstream in(c.instrument.Describe(c.instrumentMs));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    out.push_back(std::string("plugged ") + (c.link.Plugged() ? "yes" : "no"));
    // From here the faults are listed in the form of the commands that set them, so "split 8 20"
    // can be typed back as it stands.
    out.push_back("delay " + std::to_string(c.faults.delayMs));
    out.push_back("split " + std::to_string(c.faults.chunkBytes) + " " + std::to_string(c.faults.gapMs));
    out.push_back(std::string("silent ") + (c.faults.silent ? "on" : "off"));
    out.push_back("garbage " + std::to_string(c.faults.garbageBytes));
    out.push_back("flood " + std::to_string(c.faults.floodPerSecond) + " " + EscapeBytes(c.faults.floodLine));
    out.push_back("OK");
    return out;
}

Response Received(ControlContext& c) {
    Response out;
    // The time in front keeps a received line that reads OK from passing for the end of the
    // response.
    for (const ReceivedLine& r : c.log.Lines()) out.push_back(FormatMs(r.ms) + " " + EscapeBytes(r.text));
    out.push_back("OK");
    return out;
}

// These bytes bypass the queue of shaped replies: delay and split do not apply to them, and they
// can land between two pieces of a reply still going out.
Response Write(const std::string& bytes, ControlContext& c) {
    std::string error;
    if (!c.link.WriteNow(bytes, error)) return Err(error);
    return Ok();
}

// The call through the member pointer is still virtual, so it reaches the method of the class that
// implements LinkActions.
Response LinkChange(bool (LinkActions::*action)(std::string&), ControlContext& c) {
    std::string error;
    if (!(c.link.*action)(error)) return Err(error);
    return Ok();
}

}  // namespace

Response RunControlCommand(const std::string& line, ControlContext& c) {
    const Words w = Split(line);
    if (w.empty()) return Err("empty command; try help");
    const std::string& cmd = w[0];
    long long a = 0, b = 0;

    if (cmd == "help") {
        Response out;
        std::istringstream in(kHelp);
        for (std::string l; std::getline(in, l);) out.push_back(l);
        out.push_back("OK");
        return out;
    }
    if (cmd == "state") return State(c);
    if (cmd == "received") return Received(c);
    if (cmd == "clear-received") {
        c.log.Clear();
        return Ok();
    }
    if (cmd == "delay") {
        if (w.size() != 2 || !ParseInt(w[1], 0, 600000, a)) return Err("usage: delay MS");
        // Takes effect with the next command received: replies already queued keep the times they
        // were given.
        c.faults.delayMs = static_cast<int>(a);
        return Ok();
    }
    if (cmd == "split") {
        if (w.size() != 3 || !ParseInt(w[1], 0, 1 << 20, a) || !ParseInt(w[2], 0, 600000, b))
            return Err("usage: split BYTES GAP_MS");
        // Both numbers have been read by now, so a bad gap cannot leave a new piece size beside
        // the old gap.
        c.faults.chunkBytes = static_cast<std::size_t>(a);
        c.faults.gapMs = static_cast<int>(b);
        return Ok();
    }
    if (cmd == "silent") return OnOff(w, [&](bool on) { c.faults.silent = on; });
    if (cmd == "garbage") {
        if (w.size() != 2 || !ParseInt(w[1], 0, 4096, a)) return Err("usage: garbage N");
        c.faults.garbageBytes = static_cast<std::size_t>(a);
        return Ok();
    }
    if (cmd == "flood") {
        // The inner call drops the command and the outer one the number: "flood 5 a  b" leaves "a
        // b" with both blanks. A rate above 0 needs a text, while "flood 0" needs none and clears
        // the stored line.
        const std::string text = w.size() > 2 ? UnescapeBytes(RestOfLine(RestOfLine(line))) : std::string();
        if (w.size() < 2 || !ParseInt(w[1], 0, 1000, a) || (a > 0 && text.empty()))
            return Err("usage: flood N TEXT, N lines a second from 0 to 1000");
        c.faults.floodPerSecond = static_cast<int>(a);
        c.faults.floodLine = a > 0 ? text : std::string();
        return Ok();
    }
    // The line end is added after the escapes are decoded; without a text, a bare CR LF goes out.
    if (cmd == "send") return Write(UnescapeBytes(RestOfLine(line)) + "\r\n", c);
    if (cmd == "raw") return Write(UnescapeBytes(RestOfLine(line)), c);
    if (cmd == "interlock") {
        bool open = false;
        if (w.size() != 2 || !ParseSwitch(w[1], "open", "closed", open)) return Err("usage: interlock open|closed");
        c.instrument.SetInterlockOpen(open, c.instrumentMs);
        return Ok();
    }
    if (cmd == "tec-error")
        return ChannelFault(w, c, [](Instrument& i, int n, bool on, std::int64_t t) { i.SetTecError(n, on, t); });
    if (cmd == "fault")
        return ChannelFault(w, c, [](Instrument& i, int n, bool on, std::int64_t t) { i.SetFault(n, on, t); });
    // SetCurrentLimit takes no time, so this lambda drops the one ChannelFault hands over.
    if (cmd == "current-limit")
        return ChannelFault(w, c, [](Instrument& i, int n, bool on, std::int64_t) { i.SetCurrentLimit(n, on); });
    if (cmd == "unstable")
        return ChannelFault(w, c, [](Instrument& i, int n, bool on, std::int64_t t) { i.SetNeverStable(n, on, t); });
    if (cmd == "save-error") return OnOff(w, [&](bool on) { c.instrument.SetSaveFails(on); });
    if (cmd == "temperature") {
        if (w.size() != 2 || !ParseInt(w[1], -128, 127, a)) return Err("usage: temperature C, -128 to 127");
        c.instrument.SetTemperature(static_cast<int>(a));
        return Ok();
    }
    if (cmd == "switches") {
        std::size_t used = 0;
        // Stays -1 when the word count is wrong or the text is no number, and the test below then
        // stops at v < 0 before it touches w[1], which may not exist. "1F" gives 31 with both
        // characters used; "1G" gives 1 with one of two used and is refused.
        long long v = -1;
        try {
            if (w.size() == 2) v = std::stoll(w[1], &used, 16);
        } catch (const std::exception&) {
        }
        if (v < 0 || v > 0xFF || used != w[1].size()) return Err("usage: switches HH");
        c.instrument.SetSwitchByte(static_cast<std::uint8_t>(v), c.instrumentMs);
        return Ok();
    }
    if (cmd == "mode") {
        bool remote = false;
        if (w.size() != 2 || !ParseSwitch(w[1], "remote", "local", remote)) return Err("usage: mode local|remote");
        // The instrument's own mode commands, so the same rules hold as on the line.
        c.instrument.Answer(remote ? "MU" : "ML", c.instrumentMs);
        // The instrument's reply is dropped, so the mode is read back to learn whether the change
        // to remote was accepted.
        if (remote && c.instrument.Mode() == ControlMode::Local) return Err("the remote control switch is off");
        return Ok();
    }
    if (cmd == "unplug") return LinkChange(&LinkActions::Unplug, c);
    if (cmd == "replug") return LinkChange(&LinkActions::Replug, c);
    if (cmd == "quit") {
        c.link.Quit();
        return Ok();
    }
    return Err("unknown command " + cmd + "; try help");
}

}  // namespace qv::emu
