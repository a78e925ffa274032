#pragma once

#include <filesystem>
#include <string>

namespace dorvane {

// The value of the environment variable `name`; empty when it is not set.
std::string environmentValue(const char* name);

// $HOME; "." when it is not set.
std::filesystem::path homeFolder();

// The folder an XDG base-directory variable names ("XDG_CONFIG_HOME"), else `underHome` in the
// home folder (".config"). A value that is not an absolute path is ignored, as the XDG rules
// ask.
std::filesystem::path xdgBaseFolder(const char* variable, const std::filesystem::path& underHome);

}  // namespace dorvane
