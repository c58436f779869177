#include "program_dir.h"

#include <climits>
#include <unistd.h>

namespace qv {

std::string ProgramFile() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "./quorvantidel";
    return std::string(buf, static_cast<std::size_t>(n));
}

std::string ProgramDir() {
    const std::string file = ProgramFile();
    const auto slash = file.rfind('/');
    return slash == std::string::npos ? std::string("./") : file.substr(0, slash + 1);
}

}  // namespace qv
