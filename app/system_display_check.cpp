/*
 * Runs the display check on this process's environment, with getenv's null for an unset name
 * turned into an empty string.
 */
#include <cstdlib>

#include "display_check.h"

namespace qv {

std::string MissingDisplayMessage() {
    return MissingDisplayMessage([](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::string(value) : std::string();
    });
}

}  // namespace qv
