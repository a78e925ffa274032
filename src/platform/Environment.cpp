/*
 * Environment variables are read with unset and empty treated alike, and folders are derived from
 * them with a fallback for each.
 */
#include "platform/Environment.h"

#include <cstdlib>

namespace dorvane {

namespace fs = std::filesystem;

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

fs::path homeFolder() {
    const std::string home = environmentValue("HOME");
    return home.empty() ? fs::path(".") : fs::path(home);
}

fs::path xdgBaseFolder(const char* variable, const fs::path& underHome) {
    // An unset variable gives an empty path, which is not absolute either.
    fs::path named(environmentValue(variable));
    if (named.is_absolute()) return named;
    return homeFolder() / underHome;
}

}  // namespace dorvane
