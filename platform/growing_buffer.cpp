/*
 * Repeats a call with a doubled buffer until the result fits, the call fails for another reason,
 * or the limit is reached.
 */
#include "growing_buffer.h"

#include <algorithm>

namespace qv {

std::string ReadIntoGrowingBuffer(const std::function<BufferFill(char* buffer, std::size_t capacity)>& fill,
                                  std::size_t initial, std::size_t limit) {
    std::string buffer;
    // The limit itself is still tried: 1000 with a limit of 3000 gives 1000, 2000, 3000.
    for (std::size_t capacity = std::min(std::max<std::size_t>(initial, 1), limit);;
         capacity = std::min(capacity * 2, limit)) {
        buffer.assign(capacity, '\0');
        const BufferFill result = fill(buffer.data(), buffer.size());
        if (result.size > 0) {
            buffer.resize(std::min(result.size, buffer.size()));
            return buffer;
        }
        if (!result.tooSmall || capacity >= limit) return std::string();
    }
}

}  // namespace qv
