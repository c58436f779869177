/*
 * Copies a text whole or leaves an empty one in the caller's buffer, and joins lines without a
 * newline after the last.
 */
#include "text_buffer.h"

#include <cstring>

#include "quorvantidel.h"

namespace qv::capi {

std::int32_t CopyText(const std::string& text, char* buffer, std::int32_t size) {
    if (!buffer || size <= 0) return QV_ERROR_ARGUMENT;
    // The terminating zero needs room too: with size 5, four bytes of text fit and five do not.
    if (text.size() >= static_cast<std::size_t>(size)) {
        buffer[0] = '\0';
        return QV_ERROR_BUFFER;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return QV_OK;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\n") + lines[i];
    return text;
}

}  // namespace qv::capi
