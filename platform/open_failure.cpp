/*
 * Turns the errno of a failed open into advice for the operator. ExamineOpenFailure gathers the
 * facts first: owner, group and mode from stat, and for a busy device the programs holding it,
 * read from /proc. OpenFailureAdvice then builds the text from that struct and the errno alone,
 * without asking the system again. A lookup that fails leaves its field empty, and the texts have
 * a wording for that case.
 */
#include "open_failure.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace qv {

namespace {

namespace fs = std::filesystem;

std::string GroupName(gid_t gid) {
    group entry{};
    group* found = nullptr;
    std::vector<char> buffer(16384);
    // The entry's strings live in buffer, so the name is copied into the returned string before
    // buffer goes. An id without an entry gives a null found and so an empty name.
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::string();
    return found->gr_name;
}

std::string UserName(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::string();
    return found->pw_name;
}

bool IsNumber(const std::string& text) {
    // all_of is true for an empty range, so empty text is refused separately; FindPortHolders
    // hands what passes here to stoi.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Compares each descriptor's link with target, which must already be canonical because the kernel
// shows resolved paths there. A folder that may not be read, or a descriptor closed during the
// walk, counts as no match.
bool HasOpen(const fs::path& fdDir, const fs::path& target) {
    std::error_code ec;
    for (fs::directory_iterator fd(fdDir, ec), end; !ec && fd != end; fd.increment(ec)) {
        std::error_code linkError;
        const fs::path opened = fs::read_symlink(fd->path(), linkError);
        if (!linkError && opened == target) return true;
    }
    return false;
}

std::string CommandName(const fs::path& processDir) {
    std::ifstream in(processDir / "comm");
    std::string name;
    std::getline(in, name);
    // The process may end before its comm is read; the name is then empty and the fallback stands
    // in.
    return name.empty() ? "an unnamed program" : name;
}

// EBUSY comes from an open refused by TIOCEXCL, EWOULDBLOCK from a flock that another program
// holds.
bool IsInUse(int error) { return error == EBUSY || error == EAGAIN || error == EWOULDBLOCK; }

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string NoPermission(const OpenFailure& f) {
    // Joining the group helps only when its mode bits grant both read and write and its name is
    // known; root is left out, so nobody is told to join it. Mode 0660 with group dialout gets
    // this advice, mode 0600 gets the text below.
    if (f.groupMayUse && !f.group.empty() && f.group != "root")
        return "You have no permission to use " + f.path + ": it belongs to the group " + Quoted(f.group) +
               ". Add your user to the group " + Quoted(f.group) + " (sudo usermod -aG " + f.group +
               " $USER), then log in again.";
    std::string owner = f.owner.empty() ? std::string() : " (it belongs to " + Quoted(f.owner) + ")";
    return "You have no permission to use " + f.path + owner +
           ", and no group gives access to it. Ask the administrator for access, for example a udev rule that "
           "gives the device to the group 'dialout' with mode 0660.";
}

std::string InUse(const OpenFailure& f) {
    static const std::string kModemManager = "ModemManager";
    // Holders can be empty although the device is busy, since other users' descriptors may be
    // unreadable or the holder may have just let go.
    if (f.holders.empty())
        return f.path + " is in use by another program. Close the program that uses it and try again. If none of "
                        "yours does, a modem manager (ModemManager) may be probing the device, as it does with every "
                        "new serial device: wait a few seconds and try again.";
    std::string text = f.path + " is in use by another program: ";
    bool modemManager = false;
    for (std::size_t i = 0; i < f.holders.size(); ++i) {
        // Two holders read as "a (PID 12), b (PID 40)".
        text += (i == 0 ? "" : ", ") + f.holders[i].name + " (PID " + std::to_string(f.holders[i].pid) + ")";
        modemManager = modemManager || f.holders[i].name == kModemManager;
    }
    if (!modemManager) return text + (f.holders.size() == 1 ? ". Close it" : ". Close them") + " and try again.";
    return text + ". ModemManager probes every new serial device for a few seconds: wait and try again. To keep it "
                  "away from the instrument for good, a udev rule can set ENV{ID_MM_DEVICE_IGNORE}=\"1\" for it.";
}

}  // namespace

std::vector<PortHolder> FindPortHolders(const std::string& path) {
    std::error_code ec;
    // Resolves a by-id link to the real device node, the form in which the descriptor links name
    // it.
    const fs::path target = fs::canonical(path, ec);
    if (ec) return {};
    std::vector<PortHolder> holders;
    for (fs::directory_iterator process("/proc", ec), end; !ec && process != end; process.increment(ec)) {
        const std::string pid = process->path().filename().string();
        // /proc also holds entries that are no processes, such as "self"; only all-digit names are
        // process ids. A process with several descriptors on the device is listed once.
        if (IsNumber(pid) && HasOpen(process->path() / "fd", target))
            holders.push_back({CommandName(process->path()), std::stoi(pid)});
    }
    std::sort(holders.begin(), holders.end(), [](const PortHolder& a, const PortHolder& b) { return a.pid < b.pid; });
    return holders;
}

std::vector<PortHolder> FindLockHolders(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    std::ifstream locks("/proc/locks");
    std::vector<PortHolder> holders;
    // "1: FLOCK  ADVISORY  WRITE 9188 00:1a:6 0 EOF"; a waiter's line has "->" after the number.
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, file;
        int pid = 0;
        // A waiter's line is skipped because it does not hold the lock. The sample line gives pid
        // 9188 and file "00:1a:6".
        if (!(fields >> number >> kind) || kind == "->" || !(fields >> mode >> access >> pid >> file)) continue;
        unsigned devMajor = 0, devMinor = 0;
        unsigned long inode = 0;
        // Device numbers are hexadecimal and the inode is decimal: "00:1a:6" is major 0, minor 26,
        // inode 6.
        if (std::sscanf(file.c_str(), "%x:%x:%lu", &devMajor, &devMinor, &inode) != 3) continue;
        // The lock is on the device node, so it is matched by the filesystem the node lives on
        // (st_dev) and its inode, not by the device number st_rdev.
        if (devMajor == major(st.st_dev) && devMinor == minor(st.st_dev) && inode == st.st_ino)
            holders.push_back({CommandName(fs::path("/proc") / std::to_string(pid)), pid});
    }
    return holders;
}

OpenFailure ExamineOpenFailure(int error, const std::string& path) {
    OpenFailure failure;
    failure.error = error;
    failure.path = path;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        failure.owner = UserName(st.st_uid);
        failure.group = GroupName(st.st_gid);
        // Both bits are needed because the port is opened for reading and writing: 0660 passes,
        // 0640 does not.
        failure.groupMayUse = (st.st_mode & S_IRGRP) && (st.st_mode & S_IWGRP);
    }
    if (IsInUse(error)) {
        failure.holders = FindLockHolders(path);
        // Lock holders come first, since they are what blocks the open. A program that took no
        // lock is found only through its descriptors.
        if (failure.holders.empty()) failure.holders = FindPortHolders(path);
    }
    return failure;
}

std::string OpenFailureAdvice(const OpenFailure& f) {
    switch (f.error) {
        case EACCES:
        case EPERM:
            return NoPermission(f);
        case ENOENT:
        case ENOTDIR:
            return f.path + " does not exist: is the instrument plugged in and switched on?";
        case ENODEV:
        case ENXIO:
            return "No device answers at " + f.path + ": is the instrument plugged in and switched on?";
        case ENOTTY:
        case EISDIR:
            return f.path + " is not a serial port: choose the instrument's port through \"Connection\".";
        default:
            // The busy errors are tested here rather than as cases because EAGAIN and EWOULDBLOCK
            // are the same number on Linux, and duplicate case labels do not compile.
            return IsInUse(f.error) ? InUse(f) : std::string();
    }
}

}  // namespace qv
