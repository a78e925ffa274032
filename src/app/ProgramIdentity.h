#pragma once

#include <string>

namespace dorvane {

// The program's version ("0.1.0").
std::string programVersion();

// The reverse-DNS application id: the name of the .desktop, metainfo and icon files, and the
// window's desktop file name.
std::string applicationId();

// The project's web page.
std::string projectPageUrl();

}  // namespace dorvane
