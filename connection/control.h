// The changes a command or a script asks of the instrument: an SLD on or off, the
// attenuation, a switch, the control mode. Each changes one thing, waits until
// the instrument reports it, and says plainly why (Failure) when the instrument
// will not. Each returns what it did in a few words, as the command line prints
// it: "SLD 2 on", "SLD1 ENABLE is already off", "Under remote control".
//
// All but the mode changes need the instrument under remote control: the caller
// takes it there first (Session::TakeRemoteControl).
#pragma once

#include <functional>
#include <string>

#include "session.h"

namespace qv {

// The SLD number that stands for every SLD, as "UC9" does.
inline constexpr int kAllSlds = 9;

// Raises Failure (2) when the instrument has no SLD n.
void RequireSld(const TSLDriver& driver, int n);

// SLD n (1 to 4, or kAllSlds) on or off. Going on waits for the temperature
// to settle and then for the power-on delay of the settings, which `announce`
// is told about ("SLD 2 goes on in 3 s"; the caller adds how its user stops
// it) and a stop request cuts short (the SLDs stay off).
std::string SwitchSlds(Session& session, int sld, bool on, const std::function<void(const std::string&)>& announce);
// Attenuation step 0 to 9.
std::string SetAttenuation(Session& session, int step);
// Switch 1 to 4 (the enable switch of that SLD), 6 (remote control) or 7 (power
// monitor); only while every SLD is off, as in the window.
std::string SetSwitch(Session& session, int number, bool on);

// Takes the instrument into remote control (reading its mode first);
// `handBack`: hand it back at the end of the session when it was found local.
std::string TakeRemote(Session& session, bool handBack);
// Hands the instrument to local control, reading its mode first.
std::string GiveLocal(Session& session);

}  // namespace qv
