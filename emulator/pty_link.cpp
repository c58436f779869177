/*
 * Creates the pseudo-terminal, moves bytes through its master side and notices when programs leave
 * the slave side. Plug opens both sides, sets the watch and then publishes the link; Unplug undoes
 * this and also serves as the cleanup when the link cannot be made. Read and Write use the master,
 * while SessionEnded keeps a count of openers from the watch's events and must be called as these
 * arrive.
 */
#include "pty_link.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace qv::emu {

namespace {

std::string SystemText() { return std::strerror(errno); }

void MakeRaw(int fd) {
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) return;
    ::cfmakeraw(&tio);
    // CLOCAL makes the line ignore modem control signals, and CREAD enables receiving. With VMIN
    // and VTIME both 0, a read on the slave returns at once even when nothing has arrived.
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, B57600);
    ::cfsetospeed(&tio, B57600);
    ::tcsetattr(fd, TCSANOW, &tio);
}

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    // The -1 keeps a second call from closing a number the system may have handed out again.
    fd = -1;
}

}  // namespace

bool PtyLink::Plug(std::string& error) {
    Unplug();
    char name[256] = {};
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        error = "openpty: " + SystemText();
        return false;
    }
    master_ = master;
    slave_ = slave;
    slavePath_ = name;
    MakeRaw(slave_);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);

    watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Set after openpty has opened the emulator's own slave side, so that opening is not counted.
    // Without a watch the line still works, but SessionEnded then returns false every time.
    if (watch_ >= 0 && ::inotify_add_watch(watch_, slavePath_.c_str(), IN_OPEN | IN_CLOSE) < 0) CloseFd(watch_);
    openers_ = 0;

    if (!PointLinkAtDevice(error)) {
        Unplug();
        return false;
    }
    return true;
}

// The link is replaced in one step (a new link renamed over the old), so a program
// never finds the path missing while the emulator moves it to a new device.
bool PtyLink::PointLinkAtDevice(std::string& error) {
    struct stat st {};
    // lstat looks at the link itself, so a leftover link whose device is gone can still be
    // replaced, while a regular file or directory is refused.
    if (::lstat(linkPath_.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        error = linkPath_ + " exists and is not a symbolic link";
        return false;
    }
    const std::string fresh = linkPath_ + ".new" + std::to_string(::getpid());
    ::unlink(fresh.c_str());
    if (::symlink(slavePath_.c_str(), fresh.c_str()) != 0 || ::rename(fresh.c_str(), linkPath_.c_str()) != 0) {
        error = "cannot create link " + linkPath_ + ": " + SystemText();
        ::unlink(fresh.c_str());
        return false;
    }
    return true;
}

void PtyLink::Unplug() {
    if (master_ < 0) return;
    CloseFd(watch_);
    CloseFd(slave_);
    CloseFd(master_);
    // Only our own link goes; a path meanwhile taken by someone else stays.
    char target[256] = {};
    const ssize_t n = ::readlink(linkPath_.c_str(), target, sizeof target - 1);
    // readlink adds no terminating zero, so the length n bounds the comparison.
    if (n > 0 && slavePath_ == std::string(target, static_cast<std::size_t>(n))) ::unlink(linkPath_.c_str());
    openers_ = 0;
}

std::string PtyLink::Read(bool& hungUp) {
    hungUp = false;
    std::string out;
    if (master_ < 0) return out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EIO) hungUp = true;
        break;  // EAGAIN: all read
    }
    return out;
}

bool PtyLink::Write(const std::string& bytes, std::string& error) {
    if (master_ < 0) {
        error = "unplugged";
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            // A write may take only part of the bytes; the next round goes on from there.
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            error = n < 0 ? SystemText() : "nothing written";
            return errno == EAGAIN;  // a full buffer that nobody reads is no failure of ours
        }
    }
    return true;
}

bool PtyLink::SessionEnded() {
    if (watch_ < 0) return false;
    bool ended = false;
    alignas(inotify_event) char buf[4096];
    for (;;) {
        const ssize_t n = ::read(watch_, buf, sizeof buf);
        if (n <= 0) break;
        for (char* p = buf; p < buf + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            if (e->mask & IN_OPEN) ++openers_;
            if (e->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) {
                if (openers_ > 0) --openers_;
                if (openers_ == 0) ended = true;
            }
            // Events vary in length, since a name of len bytes may follow the fixed part.
            p += sizeof(inotify_event) + e->len;
        }
    }
    // What the master wrote is the slave's input, so TCIFLUSH on the slave drops the unread
    // replies.
    if (ended) ::tcflush(slave_, TCIFLUSH);
    // A program that reopened at once keeps its own flag; it is released after it leaves.
    if (ended && openers_ == 0) ::ioctl(slave_, TIOCNXCL);
    return ended;
}

}  // namespace qv::emu
