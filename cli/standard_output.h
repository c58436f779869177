// Standard output, checked: what a script reads there is the command's result,
// so output that cannot be written fails the command (exit status 5) the normal
// way, handing the instrument back as it was found, rather than letting it report
// success or go on polling for no one.
#pragma once

#include <string>

namespace qv::cli {

// Writes the whole text at once: a text that fits a pipe's buffer (a line) goes
// in one write, so no reader sees half of it. Raises Failure (5) when it cannot;
// its message is the system's reason, or empty when the reader has gone (a closed
// pipe: as for other tools, nothing to say).
void WriteStandardOutput(const std::string& text);

}  // namespace qv::cli
