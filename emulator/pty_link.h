// The instrument's end of the serial line: a pseudo-terminal whose slave side is
// reached through a symbolic link at a fixed path, so the program opens the link
// path as its port name.
//
// The emulator keeps a slave descriptor of its own open for the life of each
// pseudo-terminal: the line is raw with echo off before any program opens it, and
// the master never reads EIO while no program is there. Programs coming and going
// are seen through an inotify watch on the slave device.
#pragma once

#include <string>

namespace qv::emu {

class PtyLink {
public:
    explicit PtyLink(std::string linkPath) : linkPath_(std::move(linkPath)) {}
    ~PtyLink() { Unplug(); }
    PtyLink(const PtyLink&) = delete;
    PtyLink& operator=(const PtyLink&) = delete;

    // A new pseudo-terminal, raw 57600 8N1, and the link pointed at it.
    bool Plug(std::string& error);
    // Closes the pseudo-terminal (a program's open side hangs up) and removes the link.
    void Unplug();
    bool Plugged() const { return master_ >= 0; }

    const std::string& LinkPath() const { return linkPath_; }
    const std::string& DevicePath() const { return slavePath_; }
    int MasterFd() const { return master_; }
    int WatchFd() const { return watch_; }

    // Everything the program has written so far; never blocks. hungUp tells that
    // the master reported the line gone (EIO), which means no program is there.
    std::string Read(bool& hungUp);
    // Writes the bytes now. Bytes that do not fit into the line's buffer are lost,
    // as on a line nobody reads.
    bool Write(const std::string& bytes, std::string& error);

    // Reads the watch's events. True when a program closed the port and no other
    // has it open any more: its session is over. Replies it left unread are then
    // dropped, so the next program does not take them for its own, and the
    // exclusive-use flag it may have set is released.
    bool SessionEnded();

private:
    bool PointLinkAtDevice(std::string& error);
    std::string linkPath_;
    std::string slavePath_;
    int master_ = -1;
    int slave_ = -1;
    int watch_ = -1;
    int openers_ = 0;
};

}  // namespace qv::emu
