// Texts handed to the caller in a buffer the caller owns, as LabVIEW and MATLAB
// pass them: a char array and its size in bytes, the terminating zero included.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::capi {

// Copies text with its terminating zero. QV_ERROR_BUFFER, with an empty text
// where there is room for one, when it does not fit; QV_ERROR_ARGUMENT without
// a buffer.
std::int32_t CopyText(const std::string& text, char* buffer, std::int32_t size);

// Lines parted by "\n", for a buffer.
std::string JoinLines(const std::vector<std::string>& lines);

}  // namespace qv::capi
