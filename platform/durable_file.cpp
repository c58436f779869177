#include "durable_file.h"

#include <atomic>
#include <cstdio>
#include <random>

namespace qv {

std::string TemporaryNameBeside(const std::string& path) {
    // Random for each process and counted within it: names never repeat in one
    // process, and a name of another process, or one left by a save that was cut
    // off, is met about once in four billion.
    static const unsigned processPart = std::random_device{}();
    static std::atomic<unsigned> counter{0};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x-%u.tmp", processPart, counter++);
    return path + suffix;
}

}  // namespace qv
