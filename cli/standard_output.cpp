/*
 * Writes a text to standard output in full, looping over partial writes and retrying interrupted
 * or momentarily blocked ones. Any other error becomes a Failure through FailOnOutput.
 */
#include "standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "connection/failure.h"

namespace qv::cli {

namespace {

constexpr auto kRetryAfter = std::chrono::milliseconds(10);

[[noreturn]] void FailOnOutput(int error) {
    throw Failure(kFileError, error == EPIPE ? std::string()
                                             : std::string("cannot write standard output: ") + std::strerror(error));
}

}  // namespace

void WriteStandardOutput(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // May accept only part of the text; the next pass continues after the bytes already
        // written.
        const auto n = ::write(STDOUT_FILENO, text.data() + done, static_cast<unsigned>(text.size() - done));
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        // A write of zero bytes sets no errno, so it counts as an I/O error instead of looping
        // forever.
        const int error = n < 0 ? errno : EIO;
        if (error == EINTR) continue;
        // Standard output shared with a program that made it non-blocking.
        if (error == EAGAIN || error == EWOULDBLOCK) {
            // Pausing gives the reader time to drain the pipe without a busy loop.
            std::this_thread::sleep_for(kRetryAfter);
            continue;
        }
        FailOnOutput(error);
    }
}

}  // namespace qv::cli
