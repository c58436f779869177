// What can go wrong on the serial line between the instrument and the program:
// late replies, replies that arrive in pieces, no replies at all, junk in front of
// them. Pure: turns one reply into timed pieces of bytes for the main loop to write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::emu {

struct LineFaults {
    int delayMs = 0;              // [ms] from the command's line end to the reply's first byte
    std::size_t chunkBytes = 0;   // 0: whole replies; otherwise pieces of this many bytes
    int gapMs = 0;                // [ms] between two pieces
    bool silent = false;          // commands are received but never answered
    std::size_t garbageBytes = 0; // junk bytes (no line ends) written before every reply
};

struct TimedBytes {
    std::int64_t dueMs;  // monotonic time at which to write
    std::string bytes;
};

// The pieces in which a reply line (line end included) goes out when the command
// was complete at nowMs. Empty when the line is silent. notBeforeMs keeps replies
// in order behind pieces still waiting to be written.
std::vector<TimedBytes> ShapeReply(const std::string& reply, const LineFaults& faults, std::int64_t nowMs,
                                   std::int64_t notBeforeMs);

// n junk bytes: printable, never CR or LF, so they stick to the front of the next line.
std::string GarbageBytes(std::size_t n);

}  // namespace qv::emu
