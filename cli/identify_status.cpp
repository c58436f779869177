// identify and status: what the instrument is, and the state it reports.
#include "commands.h"
#include "driver/commands.h"
#include "exit_codes.h"
#include "instrument_report.h"
#include "pace.h"
#include "stop_signal.h"
#include "text_output.h"

namespace qv::cli {

namespace {

// The queries behind one status: switches, channel states with the interlock,
// temperature and output power, and the attenuation where there is an attenuator.
// Each value must be answered to its own query: a front panel can take remote
// control away (the REMOTE CONTROL switch), and the instrument then refuses them.
void ReadState(Session& session) {
    session.Request(cmd::StatusQuery());
    session.Request(cmd::ChannelStates());
    session.Request(cmd::TemperatureAndPower());
    if (session.Driver().OpticalUnit.Attenuator) session.Request(cmd::AttenuationQuery());
}

void PrintStatus(CommandContext& c, const std::string& foundMode, bool first) {
    TSLDriver& driver = c.session.Driver();
    const StatusSnapshot status = SnapshotOf(driver, foundMode, IsoDateTime(c.session.Time().Now()));
    if (c.options.json)
        Print(StatusJson(status) + "\n");
    else
        Print((first ? "" : "\n") + StatusText(status, driver.FormatSettings));
}

}  // namespace

int RunIdentify(CommandContext& c) {
    const Identity identity = IdentityOf(c.session.Driver());
    Print(c.options.json ? IdentityJson(identity) + "\n" : IdentityText(identity));
    return kDone;
}

int RunStatus(CommandContext& c) {
    Session& session = c.session;
    session.ReadMode();
    const std::string foundMode = ModeName(session.Driver());
    session.TakeRemoteControl();
    session.Request(cmd::OpticalUnit());
    Pace pace(c.options.watchSeconds.value_or(1));
    for (bool first = true;; first = false) {
        ReadState(session);
        PrintStatus(c, foundMode, first);
        if (!c.options.watchSeconds) return kDone;
        if (pace.WaitForNext()) return kDone;
    }
}

}  // namespace qv::cli
