// The program's command line: what this run is asked to do.
#pragma once

#include <QString>
#include <QStringList>

namespace qv {

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    QString text;             // Help: the options; Error: what is wrong
    QString portForThisRun;   // --port NAME: used for this run, not saved
    QString configFile;       // --config FILE: another configuration file
    bool serviceView = false; // --service-view
};

// Reads the arguments, the program file first. Needs no application object.
CommandLine ParseCommandLine(const QStringList& arguments);

}  // namespace qv
