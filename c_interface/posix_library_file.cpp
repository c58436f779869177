#include <dlfcn.h>

#include <filesystem>

#include "library_file.h"

namespace qv::capi {

std::string LibraryFile() {
    Dl_info info{};
    // The address of a function of this library names the file it was loaded from.
    if (::dladdr(reinterpret_cast<void*>(&LibraryFile), &info) == 0 || !info.dli_fname) return "libquorvantidel.so.0";
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(info.dli_fname, ignored);
    return ignored ? std::string(info.dli_fname) : absolute.string();
}

}  // namespace qv::capi
