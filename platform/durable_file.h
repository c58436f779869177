// Writing a file so that it survives a crash or a power cut right after it was
// saved: it is written under a temporary name of its own beside its place,
// flushed to the disk, moved over the old file, and the move is flushed too.
#pragma once

#include <string>

namespace qv {

// A name beside `path` for the file to be written before it is moved over
// `path`: one of its own, so that two saves at once, or a file left by an
// earlier save that was cut off, do not share it.
std::string TemporaryNameBeside(const std::string& path);

// Flushes the written file's data to the disk. Empty on success, else the
// system's description of the error.
std::string FlushFileToDisk(const std::string& path);

// Flushes the folder that holds `path` to the disk, so that a file moved into
// it stays there. Empty on success, else the system's description of the error.
std::string FlushFolderOfFileToDisk(const std::string& path);

}  // namespace qv
