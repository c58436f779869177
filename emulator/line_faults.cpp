/*
 * Works out when bytes are due on the simulated line and writes none itself: ShapeReply stamps the
 * pieces of a reply with times, and FloodLinesDue counts unasked lines while advancing the
 * caller's nextMs.
 */
#include "line_faults.h"

#include <algorithm>

namespace qv::emu {

std::string GarbageBytes(std::size_t n) {
    static const char kJunk[] = "#~%&*@$^";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += kJunk[i % (sizeof kJunk - 1)];
    return out;
}

int FloodLinesDue(const LineFaults& faults, std::int64_t& nextMs, std::int64_t nowMs) {
    if (faults.floodPerSecond <= 0) return 0;
    const std::int64_t intervalMs = std::max(1, 1000 / faults.floodPerSecond);
    if (nextMs > nowMs) return 0;
    // At 3 lines a second the interval is 333 ms. With nextMs 1000 and nowMs 1700 this restarts at
    // 1700 and yields one line, where catching up would yield three.
    if (nextMs < nowMs - intervalMs) nextMs = nowMs;
    int due = 0;
    for (; nextMs <= nowMs; nextMs += intervalMs) ++due;
    return due;
}

std::vector<TimedBytes> ShapeReply(const std::string& reply, const LineFaults& faults, std::int64_t nowMs,
                                   std::int64_t notBeforeMs) {
    std::vector<TimedBytes> pieces;
    if (faults.silent || reply.empty()) return pieces;
    const std::string bytes = GarbageBytes(faults.garbageBytes) + reply;
    std::int64_t due = std::max(nowMs + std::max(0, faults.delayMs), notBeforeMs);
    const std::size_t size = faults.chunkBytes == 0 ? bytes.size() : faults.chunkBytes;
    for (std::size_t at = 0; at < bytes.size(); at += size) {
        pieces.push_back({due, bytes.substr(at, size)});
        // Ten bytes in chunks of 4 with a gap of 20 go out at due, due + 20 and due + 40.
        due += std::max(0, faults.gapMs);
    }
    return pieces;
}

}  // namespace qv::emu
