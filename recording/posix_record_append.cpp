// The record file's append on POSIX systems: an exclusive flock for the time of
// the write, and a line cut short taken back with ftruncate.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/errors.h"
#include "recording/record_line.h"

namespace qv {

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
    throw EInOutError("I/O error: cannot " + what + " " + path + ": " + std::strerror(error));
}

// Closes the descriptor on every way out; the lock goes with it.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and reports whether the system took the data without error.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Writes all bytes at the end of the file; false (errno set) when the system
// stops taking them.
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Cuts the file back to its old size. Should even that fail, the write error is
// still the one the operator must see.
void TakeBack(int fd, off_t size) {
    if (::ftruncate(fd, size) != 0) return;
}

}  // namespace

void AppendRecordLine(const std::string& path, const std::string& line) {
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (file.get() < 0) Fail("open", path, errno);
    // Another program holding the file gets its way, as a locked file on the
    // instrument's home platform would; it also keeps the size below honest.
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) Fail("lock", path, errno);
    struct stat before {};
    if (::fstat(file.get(), &before) != 0) Fail("open", path, errno);

    if (!WriteAll(file.get(), line + "\r\n")) {
        const int error = errno;
        // Half a line would shift every later field of the file: take it back.
        TakeBack(file.get(), before.st_size);
        Fail("write", path, error);
    }
    if (!file.Close()) Fail("write", path, errno);
}

}  // namespace qv
