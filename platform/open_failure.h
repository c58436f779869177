// What the operator can do when a serial device cannot be opened: the system's
// text names the error ("Permission denied"), this names the cause on this
// computer and the remedy (which group to join, which program holds the device).
#pragma once

#include <string>
#include <vector>

namespace qv {

// A program that has the device open.
struct PortHolder {
    std::string name;  // its command name, as /proc/<pid>/comm gives it
    int pid = 0;
};

// What is known about a device that could not be opened.
struct OpenFailure {
    int error = 0;     // the errno of the failed open
    std::string path;  // the device path that was opened
    std::string owner, group;   // the device's owner and group; empty when unknown
    bool groupMayUse = false;   // the group may read and write the device
    std::vector<PortHolder> holders;  // the programs that have it open, as far as they can be seen
};

// Gathers the facts for a failed open from the system: the device's owner, group
// and mode, and for a device in use the programs that hold it.
OpenFailure ExamineOpenFailure(int error, const std::string& path);

// The programs that have the device (or what a link leads to) open, found from
// /proc/*/fd; only processes whose descriptors this process may read are seen.
std::vector<PortHolder> FindPortHolders(const std::string& path);

// The programs that hold a lock on the device, from /proc/locks: of all that have
// it open, these are the ones that keep others out.
std::vector<PortHolder> FindLockHolders(const std::string& path);

// The cause and the remedy in words for the operator, one or two sentences; empty
// when there is nothing to add to the system's text.
std::string OpenFailureAdvice(const OpenFailure& failure);

}  // namespace qv
