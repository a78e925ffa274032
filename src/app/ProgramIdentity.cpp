#include "app/ProgramIdentity.h"

// The build sets these from the project's definition (CMakeLists.txt), the one place they are
// written.
#if !defined(DORVANE_VERSION) || !defined(DORVANE_APP_ID) || !defined(DORVANE_HOMEPAGE_URL)
#error "DORVANE_VERSION, DORVANE_APP_ID and DORVANE_HOMEPAGE_URL are set by the build"
#endif

namespace dorvane {

std::string programVersion() { return DORVANE_VERSION; }

std::string applicationId() { return DORVANE_APP_ID; }

std::string projectPageUrl() { return DORVANE_HOMEPAGE_URL; }

}  // namespace dorvane
