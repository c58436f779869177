// sld, attenuation, switch, remote and local: the change itself is the
// connection's (connection/control.h); the command takes the instrument into
// remote control for it and prints what was done.
#include "commands.h"
#include "connection/control.h"
#include "connection/failure.h"

namespace qv::cli {

namespace {

void TakeRemoteControl(Session& session) {
    session.ReadMode();
    session.TakeRemoteControl();
}

}  // namespace

int RunSld(CommandContext& c) {
    TakeRemoteControl(c.session);
    // The power-on wait, told with the way to cut it short here.
    const auto announce = [](const std::string& text) { Complain(text + " (Ctrl+C stops it)\n"); };
    Print(SwitchSlds(c.session, c.options.sld, c.options.on, announce) + "\n");
    return kDone;
}

int RunAttenuation(CommandContext& c) {
    TakeRemoteControl(c.session);
    Print(SetAttenuation(c.session, c.options.attenuationStep) + "\n");
    return kDone;
}

int RunSwitch(CommandContext& c) {
    TakeRemoteControl(c.session);
    Print(SetSwitch(c.session, c.options.switchNumber, c.options.on) + "\n");
    return kDone;
}

int RunRemote(CommandContext& c) {
    // Left as asked: not handed back at the end.
    Print(TakeRemote(c.session, false) + "\n");
    return kDone;
}

int RunLocal(CommandContext& c) {
    Print(GiveLocal(c.session) + "\n");
    return kDone;
}

}  // namespace qv::cli
