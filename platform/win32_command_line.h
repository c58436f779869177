// The program's command line as Windows keeps it, in UTF-16, handed over in
// UTF-8: main's argv holds the ANSI form, which turns a file name outside the
// code page into question marks.
#pragma once

#include <string>
#include <vector>

namespace qv {

// Every word of the command line, the program's name first, split by the
// system's own rules (quotes, backslashes).
std::vector<std::string> CommandLineWords();

}  // namespace qv
