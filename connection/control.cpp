/*
 * Turns one requested change into instrument commands and checks in the driver's model that it
 * took place. Outputs and switches are changed by toggle commands, so the current state is read
 * first and a toggle is sent only where it differs from the wanted one. Switching SLDs on passes
 * through refusal checks, a temperature wait and the power-on delay, and the model is looked at
 * again after these waits. A change that cannot be made or confirmed leaves as a Failure, while
 * success returns a short text.
 */
#include "control.h"

#include <algorithm>
#include <sstream>

#include "driver/commands.h"
#include "failure.h"
#include "instrument_report.h"
#include "state_wait.h"

namespace qv {

namespace {

std::string SldName(int n) { return n == kAllSlds ? "All SLDs" : "SLD " + std::to_string(n); }

std::string SecondsText(double seconds) {
    std::ostringstream text;
    text << seconds << " s";
    return text.str();
}

// Reads what every change here needs first: the fitted SLDs and their states.
void Prepare(Session& session) {
    // TargetSlds, AnyOn and the refusal checks look only at the driver's model, so these requests
    // have to come before them.
    session.Request(cmd::OpticalUnit());
    session.Request(cmd::ChannelStates());
}

// The SLDs that `sld N` or `sld all` stands for.
std::vector<int> TargetSlds(const TSLDriver& driver, int sld) {
    if (sld != kAllSlds) {
        // A single SLD that does not exist or is not installed is refused, while `all` below just
        // leaves out those not installed.
        RequireSld(driver, sld);
        if (!driver.Channel(sld).Installed) throw Failure(kRefused, SldName(sld) + " is not installed");
        return {sld};
    }
    std::vector<int> targets;
    for (int n = 1; n <= std::clamp(driver.ChannelCount, 0, 4); ++n)
        if (driver.Channel(n).Installed) targets.push_back(n);
    // An empty list must not get further: AnyOn would be false and OffAmong empty, so the request
    // would be reported as already off or already on.
    if (targets.empty()) throw Failure(kRefused, "No SLD is installed");
    return targets;
}

bool AnyOn(const TSLDriver& driver, const std::vector<int>& slds) {
    return std::any_of(slds.begin(), slds.end(), [&](int n) { return driver.Channel(n).SldOn; });
}

// Unlike TargetSlds this includes SLDs that are not installed, since its callers ask whether any
// output at all is on.
std::vector<int> AllSlds(const TSLDriver& driver) {
    std::vector<int> all;
    for (int n = 1; n <= std::clamp(driver.ChannelCount, 0, 4); ++n) all.push_back(n);
    return all;
}

// Why the SLDs that are off cannot go on now; empty when nothing stands in the way
// but a temperature that has yet to settle.
std::string ReasonsAgainstOn(const TSLDriver& driver, const std::vector<int>& off) {
    // Every reason is gathered instead of stopping at the first, so one message can read "the
    // interlock is open; SLD 2 reports a fault".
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

// SwitchOn also calls this from inside its waits, so a fault or an opened interlock ends them with
// its reason instead of as a timeout.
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

std::string SwitchOff(Session& session, int sld, const std::vector<int>& targets, const std::string& name) {
    TSLDriver& driver = session.Driver();
    const double timeout = session.Settings().timeoutSeconds;
    // The command below is a toggle: sent while the targets are off, it could switch them on.
    if (!AnyOn(driver, targets)) return name + (targets.size() > 1 ? " are" : " is") + " already off";
    // "UC9" switches every output off when any is on.
    session.Request(cmd::ToggleOutput(sld));
    if (!WaitForState(session, timeout, cmd::ChannelStates(), [&] { return !AnyOn(driver, targets); }))
        throw Failure(kRefused, name + " did not go off within " + SecondsText(timeout));
    return name + " off";
}

// The window's warning time before an output goes on from all off.
void PowerOnDelay(Session& session, const std::string& name, const std::function<void(const std::string&)>& announce) {
    const int delayMs = session.Settings().powerOnDelayMs;
    // With any output already on there is no warning and no wait, whichever SLD was asked for.
    if (delayMs <= 0 || AnyOn(session.Driver(), AllSlds(session.Driver()))) return;
    // A delay of 1500 ms is announced as "SLD 2 goes on in 1.5 s".
    announce(name + (name == SldName(kAllSlds) ? " go on in " : " goes on in ") + SecondsText(delayMs / 1000.0));
    // A stop ends the command here, before any toggle has been sent.
    if (session.Stop().WaitOrStop(delayMs))
        throw Failure(session.Stop().StoppedCode(), "Stopped: " + name + (name == SldName(kAllSlds) ? " stay off" : " stays off"));
    // Whatever changed meanwhile decides what the toggles below do.
    session.Request(cmd::ChannelStates());
}

std::string SwitchOn(Session& session, int sld, const std::vector<int>& targets, const std::string& name,
                     const std::function<void(const std::string&)>& announce) {
    TSLDriver& driver = session.Driver();
    const double timeout = session.Settings().timeoutSeconds;
    if (OffAmong(driver, targets).empty()) return name + (targets.size() > 1 ? " are" : " is") + " already on";
    // What already stands in the way is refused at once, without first spending the temperature
    // wait.
    RefuseIfCannotGoOn(driver, OffAmong(driver, targets), name);
    const bool settled = WaitForState(session, timeout, cmd::ChannelStates(), [&] {
        // The list is made anew at each check, so an SLD that has gone on meanwhile no longer has
        // to be stable. An empty list counts as settled.
        const auto off = OffAmong(driver, targets);
        RefuseIfCannotGoOn(driver, off, name);
        return std::all_of(off.begin(), off.end(), [&](int n) { return driver.Channel(n).TemperatureStable; });
    });
    if (!settled)
        throw Failure(kRefused, name + " cannot go on: the temperature has not settled within " +
                                    SecondsText(timeout));

    PowerOnDelay(session, name, announce);
    // The waits may have outdated the earlier list. With `all`, SLD 1 on and SLD 2 off, this gives
    // {2} and only SLD 2 is toggled; toggling SLD 1 as well would switch it off.
    const auto off = OffAmong(driver, targets);
    RefuseIfCannotGoOn(driver, off, name);
    // "UC9" switches every ready output on only when all are off; otherwise each
    // output that is off is toggled on its own.
    if (sld == kAllSlds && !AnyOn(driver, AllSlds(driver)))
        session.Request(cmd::ToggleOutput(kAllSlds));
    else
        for (int n : off) session.Request(cmd::ToggleOutput(n));

    const bool on = WaitForState(session, timeout, cmd::ChannelStates(), [&] {
        const auto stillOff = OffAmong(driver, targets);
        RefuseIfCannotGoOn(driver, stillOff, name);
        return stillOff.empty();
    });
    if (!on) throw Failure(kRefused, name + " did not go on within " + SecondsText(timeout));
    return name + " on";
}

}  // namespace

// Compares with the upper limit only. kAllSlds has to be dealt with before the call, as TargetSlds
// does, or 9 would be taken for an ordinary SLD number.
void RequireSld(const TSLDriver& driver, int n) {
    if (n > driver.ChannelCount)
        throw Failure(kUsage, "There is no SLD " + std::to_string(n) + ": the instrument has " +
                                  std::to_string(driver.ChannelCount) + " SLD" + (driver.ChannelCount == 1 ? "" : "s"));
}

std::string SwitchSlds(Session& session, int sld, bool on, const std::function<void(const std::string&)>& announce) {
    Prepare(session);
    const std::vector<int> targets = TargetSlds(session.Driver(), sld);
    const std::string name = SldName(sld);
    return on ? SwitchOn(session, sld, targets, name, announce) : SwitchOff(session, sld, targets, name);
}

std::string SetAttenuation(Session& session, int step) {
    TSLDriver& driver = session.Driver();
    Prepare(session);
    if (!driver.OpticalUnit.Attenuator) throw Failure(kRefused, "The optical unit has no attenuator");
    session.Request(cmd::SetAttenuation(step));
    // The query is needed only when the command has not left the wanted step in the driver. If the
    // step still differs after it, the failure names the one the driver holds.
    if (driver.Attenuation != step) session.Request(cmd::AttenuationQuery());
    if (driver.Attenuation != step)
        throw Failure(kRefused, "The instrument kept attenuation step " + std::to_string(driver.Attenuation));
    return "Attenuation " + std::to_string(step);
}

std::string SetSwitch(Session& session, int number, bool on) {
    TSLDriver& driver = session.Driver();
    const std::string name = SwitchName(number);
    const std::string wanted = on ? "on" : "off";
    Prepare(session);
    // Switches 6 and 7 belong to no SLD, so only the enable switches are checked against the
    // instrument's count.
    if (number <= 4) RequireSld(driver, number);
    session.Request(cmd::StatusQuery());
    const auto bit = static_cast<std::size_t>(SwitchBit(number));
    // Comes before the check on the outputs, so asking for the position a switch already has
    // succeeds even while an SLD is on. It also keeps the toggle below from reversing a switch
    // that is already right.
    if (driver.Switches[bit] == on) return name + " is already " + wanted;
    // The window locks its switch list the same way while any output is on.
    if (AnyOn(driver, AllSlds(driver)))
        throw Failure(kRefused, "The switches can be changed only while all SLDs are off");
    // The reply to the toggle reports the switches; a second look makes sure.
    session.Request(cmd::ToggleEnableSwitch(number));
    if (driver.Switches[bit] != on) session.Request(cmd::StatusQuery());
    if (driver.Switches[bit] != on) throw Failure(kRefused, "The instrument did not switch " + name + " " + wanted);
    return name + " " + wanted;
}

std::string TakeRemote(Session& session, bool handBack) {
    session.ReadMode();
    // Kept before control is taken, because afterwards the flag no longer tells how the instrument
    // was found.
    const bool wasRemote = session.Driver().RemoteMode;
    session.TakeRemoteControl(handBack);
    return wasRemote ? "Already under remote control" : "Under remote control";
}

std::string GiveLocal(Session& session) {
    session.ReadMode();
    if (!session.Driver().RemoteMode) return "Already under local control";
    session.Request(cmd::Local());
    // The mode flag decides, not the mere sending of the command, so the session's mode handling
    // is changed only once the driver shows local control.
    if (session.Driver().RemoteMode) throw Failure(kRefused, "The instrument stayed under remote control");
    // Nothing is left to hand back.
    session.KeepMode();
    return "Under local control";
}

}  // namespace qv
