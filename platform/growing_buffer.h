// Reading what a system call writes into a buffer of the caller's size when the
// caller cannot know the size beforehand (QueryDosDevice's list of every device
// of the machine): a buffer that proves too small is doubled and the call made
// again.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace qv {

struct BufferFill {
    std::size_t size = 0;   // characters written; 0 when the call failed
    bool tooSmall = false;  // the call failed only because the buffer is too small
};

// Calls `fill` with a buffer of `initial` characters, then twice, four times ...
// that while it says the buffer is too small, up to `limit` characters. Returns
// what the last call wrote; empty when it failed or the list outgrew the limit.
std::string ReadIntoGrowingBuffer(const std::function<BufferFill(char* buffer, std::size_t capacity)>& fill,
                                  std::size_t initial, std::size_t limit);

}  // namespace qv
