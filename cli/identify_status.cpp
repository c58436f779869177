// identify and status: what the instrument is, and the state it reports.
#include "commands.h"
#include "connection/failure.h"
#include "connection/instrument_report.h"
#include "connection/pace.h"
#include "connection/status_reading.h"
#include "driver/commands.h"

namespace qv::cli {

int RunIdentify(CommandContext& c) {
    const Identity identity = IdentityOf(c.session.Driver());
    Print(c.options.json ? IdentityJson(identity) + "\n" : IdentityText(identity));
    return kDone;
}

int RunStatus(CommandContext& c) {
    Session& session = c.session;
    session.ReadMode();
    // Kept before TakeRemoteControl, which may change the mode, so every reading reports the
    // control mode the instrument was found in.
    const std::string foundMode = ModeName(session.Driver());
    session.TakeRemoteControl();
    session.Request(cmd::OpticalUnit());
    // Without --watch the one-second pace is never waited on: the loop returns after its first
    // reading.
    Pace pace(c.options.watchSeconds.value_or(1), session.Stop());
    for (bool first = true;; first = false) {
        const StatusSnapshot status = ReadStatus(session, foundMode);
        if (c.options.json)
            Print(StatusJson(status) + "\n");
        else
            Print((first ? "" : "\n") + StatusText(status, session.Driver().FormatSettings));
        if (!c.options.watchSeconds) return kDone;
        // Ending the watch counts as done, so a script sees 0 however many readings were printed.
        if (pace.WaitForNext()) return kDone;
    }
}

}  // namespace qv::cli
