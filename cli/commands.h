// The subcommands. Each runs on a connected session, prints its result on
// standard output and its complaints on standard error, and returns the exit
// status; a Failure raised inside carries its own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "connection/configuration.h"
#include "connection/session.h"
#include "options.h"
#include "platform/port_list.h"

namespace qv::cli {

struct CommandContext {
    const Options& options;
    const Configuration& configuration;
    Session& session;
    PortLister& ports;  // where a USB instrument that went away is looked for
};

int RunIdentify(CommandContext& c);
int RunStatus(CommandContext& c);
int RunRemote(CommandContext& c);
int RunLocal(CommandContext& c);
int RunSld(CommandContext& c);
int RunAttenuation(CommandContext& c);
int RunSwitch(CommandContext& c);
int RunSelfTest(CommandContext& c);
int RunRecord(CommandContext& c);
int RunSend(CommandContext& c);

constexpr char kProgram[] = "quorvantidel-cli";

// Writes the text to standard output (or error) at once: scripts may read the
// output while the program still runs. Print raises Failure (5) when standard
// output cannot be written (see standard_output.h).
void Print(const std::string& text);
void Complain(const std::string& text);
// One line on standard error after the program's name: "quorvantidel-cli: text".
void Tell(const std::string& text);

}  // namespace qv::cli
