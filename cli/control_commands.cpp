// sld, attenuation and switch: each changes one thing, waits until the
// instrument reports it, and says plainly why when the instrument will not.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "commands.h"
#include "driver/commands.h"
#include "exit_codes.h"
#include "instrument_report.h"
#include "stop_signal.h"

namespace qv::cli {

namespace {

constexpr int kAllSlds = 9;

std::string SldName(int n) { return n == kAllSlds ? "All SLDs" : "SLD " + std::to_string(n); }

std::string SecondsText(double seconds) {
    std::ostringstream text;
    text << seconds << " s";
    return text.str();
}

// Takes the instrument into remote control and reads what every command here
// needs first: the fitted SLDs and their states.
void Prepare(Session& session) {
    session.ReadMode();
    session.TakeRemoteControl();
    session.Request(cmd::OpticalUnit());
    session.Request(cmd::ChannelStates());
}

void RequireSld(const TSLDriver& driver, int n) {
    if (n > driver.ChannelCount)
        throw Failure(kUsage, "There is no SLD " + std::to_string(n) + ": the instrument has " +
                                  std::to_string(driver.ChannelCount) + " SLD" + (driver.ChannelCount == 1 ? "" : "s"));
}

// The SLDs that `sld N` or `sld all` stands for.
std::vector<int> TargetSlds(const TSLDriver& driver, int sld) {
    if (sld != kAllSlds) {
        RequireSld(driver, sld);
        if (!driver.Channel(sld).Installed) throw Failure(kRefused, SldName(sld) + " is not installed");
        return {sld};
    }
    std::vector<int> targets;
    for (int n = 1; n <= std::clamp(driver.ChannelCount, 0, 4); ++n)
        if (driver.Channel(n).Installed) targets.push_back(n);
    if (targets.empty()) throw Failure(kRefused, "No SLD is installed");
    return targets;
}

bool AnyOn(const TSLDriver& driver, const std::vector<int>& slds) {
    return std::any_of(slds.begin(), slds.end(), [&](int n) { return driver.Channel(n).SldOn; });
}

std::vector<int> AllSlds(const TSLDriver& driver) {
    std::vector<int> all;
    for (int n = 1; n <= std::clamp(driver.ChannelCount, 0, 4); ++n) all.push_back(n);
    return all;
}

// Why the SLDs that are off cannot go on now; empty when nothing stands in the way
// but a temperature that has yet to settle.
std::string ReasonsAgainstOn(const TSLDriver& driver, const std::vector<int>& off) {
    std::vector<std::string> reasons;
    if (driver.InterlockOpen) reasons.push_back("the interlock is open");
    for (int n : off) {
        const TSLDChannel& ch = driver.Channel(n);
        const std::string name = SldName(n);
        if (!ch.Enabled) reasons.push_back(name + " is not enabled (switch " + SwitchName(n) + " is off)");
        if (ch.TecError) reasons.push_back(name + " reports a TEC error");
        if (ch.Fault) reasons.push_back(name + " reports a fault");
    }
    std::string text;
    for (const std::string& r : reasons) text += (text.empty() ? "" : "; ") + r;
    return text;
}

void RefuseIfCannotGoOn(const TSLDriver& driver, const std::vector<int>& off, const std::string& name) {
    const std::string reasons = ReasonsAgainstOn(driver, off);
    if (!reasons.empty()) throw Failure(kRefused, name + " cannot go on: " + reasons);
}

std::vector<int> OffAmong(const TSLDriver& driver, const std::vector<int>& slds) {
    std::vector<int> off;
    for (int n : slds)
        if (!driver.Channel(n).SldOn) off.push_back(n);
    return off;
}

int SwitchOff(CommandContext& c, const std::vector<int>& targets, const std::string& name) {
    Session& session = c.session;
    TSLDriver& driver = session.Driver();
    if (!AnyOn(driver, targets)) {
        Print(name + (targets.size() > 1 ? " are" : " is") + " already off\n");
        return kDone;
    }
    // "UC9" switches every output off when any is on.
    session.Request(cmd::ToggleOutput(c.options.sld));
    if (!WaitForState(session, c.options.timeoutSeconds, cmd::ChannelStates(), [&] { return !AnyOn(driver, targets); }))
        throw Failure(kRefused, name + " did not go off within " + SecondsText(c.options.timeoutSeconds));
    Print(name + " off\n");
    return kDone;
}

// The window's warning time before an output goes on from all off.
void PowerOnDelay(CommandContext& c, const std::string& name) {
    const int delayMs = c.configuration.powerOnDelayMs;
    if (delayMs <= 0 || AnyOn(c.session.Driver(), AllSlds(c.session.Driver()))) return;
    Complain(name + " goes on in " + SecondsText(delayMs / 1000.0) + " (Ctrl+C stops it)\n");
    if (WaitOrStop(delayMs)) throw Failure(StoppedBySignal(StopSignal()), "Stopped: " + name + " stays off");
    // Whatever changed meanwhile decides what the toggles below do.
    c.session.Request(cmd::ChannelStates());
}

int SwitchOn(CommandContext& c, const std::vector<int>& targets, const std::string& name) {
    Session& session = c.session;
    TSLDriver& driver = session.Driver();
    if (OffAmong(driver, targets).empty()) {
        Print(name + (targets.size() > 1 ? " are" : " is") + " already on\n");
        return kDone;
    }
    RefuseIfCannotGoOn(driver, OffAmong(driver, targets), name);
    const bool settled = WaitForState(session, c.options.timeoutSeconds, cmd::ChannelStates(), [&] {
        const auto off = OffAmong(driver, targets);
        RefuseIfCannotGoOn(driver, off, name);
        return std::all_of(off.begin(), off.end(), [&](int n) { return driver.Channel(n).TemperatureStable; });
    });
    if (!settled)
        throw Failure(kRefused, name + " cannot go on: the temperature has not settled within " +
                                    SecondsText(c.options.timeoutSeconds));

    PowerOnDelay(c, name);
    const auto off = OffAmong(driver, targets);
    RefuseIfCannotGoOn(driver, off, name);
    // "UC9" switches every ready output on only when all are off; otherwise each
    // output that is off is toggled on its own.
    if (c.options.sld == kAllSlds && !AnyOn(driver, AllSlds(driver)))
        session.Request(cmd::ToggleOutput(kAllSlds));
    else
        for (int n : off) session.Request(cmd::ToggleOutput(n));

    const bool on = WaitForState(session, c.options.timeoutSeconds, cmd::ChannelStates(), [&] {
        const auto stillOff = OffAmong(driver, targets);
        RefuseIfCannotGoOn(driver, stillOff, name);
        return stillOff.empty();
    });
    if (!on) throw Failure(kRefused, name + " did not go on within " + SecondsText(c.options.timeoutSeconds));
    Print(name + " on\n");
    return kDone;
}

}  // namespace

int RunSld(CommandContext& c) {
    Prepare(c.session);
    const std::vector<int> targets = TargetSlds(c.session.Driver(), c.options.sld);
    const std::string name = SldName(c.options.sld);
    return c.options.on ? SwitchOn(c, targets, name) : SwitchOff(c, targets, name);
}

int RunAttenuation(CommandContext& c) {
    Session& session = c.session;
    TSLDriver& driver = session.Driver();
    Prepare(session);
    if (!driver.OpticalUnit.Attenuator) throw Failure(kRefused, "The optical unit has no attenuator");
    const int step = c.options.attenuationStep;
    session.Request(cmd::SetAttenuation(step));
    if (driver.Attenuation != step) session.Request(cmd::AttenuationQuery());
    if (driver.Attenuation != step)
        throw Failure(kRefused, "The instrument kept attenuation step " + std::to_string(driver.Attenuation));
    Print("Attenuation " + std::to_string(step) + "\n");
    return kDone;
}

int RunSwitch(CommandContext& c) {
    Session& session = c.session;
    TSLDriver& driver = session.Driver();
    const int number = c.options.switchNumber;
    const std::string name = SwitchName(number);
    const std::string wanted = c.options.on ? "on" : "off";
    Prepare(session);
    if (number <= 4) RequireSld(driver, number);
    session.Request(cmd::StatusQuery());
    const auto bit = static_cast<std::size_t>(SwitchBit(number));
    if (driver.Switches[bit] == c.options.on) {
        Print(name + " is already " + wanted + "\n");
        return kDone;
    }
    // The window locks its switch list the same way while any output is on.
    if (AnyOn(driver, AllSlds(driver)))
        throw Failure(kRefused, "The switches can be changed only while all SLDs are off");
    // The reply to the toggle reports the switches; a second look makes sure.
    session.Request(cmd::ToggleEnableSwitch(number));
    if (driver.Switches[bit] != c.options.on) session.Request(cmd::StatusQuery());
    if (driver.Switches[bit] != c.options.on)
        throw Failure(kRefused, "The instrument did not switch " + name + " " + wanted);
    Print(name + " " + wanted + "\n");
    return kDone;
}

}  // namespace qv::cli
