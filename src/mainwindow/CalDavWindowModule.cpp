#include "mainwindow/CalDavWindowModule.h"

#include "platform/SharedModule.h"

namespace dorvane {

const CalDavWindowFunctions* calDavWindowFunctions(std::string& error) {
    return moduleFunctions<CalDavWindowFunctions>(kCalDavWindowModule, kCalDavWindowEntry, error);
}

}  // namespace dorvane
