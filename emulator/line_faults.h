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
    int floodPerSecond = 0;       // unasked lines written per second, between replies (0: none)
    std::string floodLine;        // the unasked line, without its line end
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

// How many unasked lines of the flood are due at nowMs, the next one being due at
// nextMs; moves nextMs past them. A flood that fell behind (the line was busy with
// a reply) goes on from now at its pace instead of catching up in one burst.
int FloodLinesDue(const LineFaults& faults, std::int64_t& nextMs, std::int64_t nowMs);

}  // namespace qv::emu
