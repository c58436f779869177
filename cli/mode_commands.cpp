// remote and local: the control mode itself, left as asked.
#include "commands.h"
#include "driver/commands.h"
#include "exit_codes.h"

namespace qv::cli {

int RunRemote(CommandContext& c) {
    Session& session = c.session;
    session.ReadMode();
    // Copied before TakeRemoteControl, since the flag read afterwards could not tell which of the
    // two messages is true.
    const bool wasRemote = session.Driver().RemoteMode;
    session.TakeRemoteControl(false);
    Print(wasRemote ? "Already under remote control\n" : "Under remote control\n");
    return kDone;
}

int RunLocal(CommandContext& c) {
    Session& session = c.session;
    session.ReadMode();
    if (!session.Driver().RemoteMode) {
        Print("Already under local control\n");
        return kDone;
    }
    session.Request(cmd::Local());
    // The driver's mode is looked at again after the request: a command sent is no proof of a
    // change, and a script gets 1 if remote control persists.
    if (session.Driver().RemoteMode) throw Failure(kRefused, "The instrument stayed under remote control");
    Print("Under local control\n");
    return kDone;
}

}  // namespace qv::cli
