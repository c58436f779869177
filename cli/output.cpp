#include <cstdio>

#include "commands.h"
#include "standard_output.h"

namespace qv::cli {

void Print(const std::string& text) { WriteStandardOutput(text); }

// Standard error unwritable leaves nowhere to say so.
void Complain(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

void Tell(const std::string& text) { Complain(std::string(kProgram) + ": " + text + "\n"); }

}  // namespace qv::cli
