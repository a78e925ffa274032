#include "app/gui/Application.h"
#include "platform/TimeAndLocale.h"

// The window program; `dorvane` hands over to it when the arguments name no command.
int main(int argc, char** argv) {
    dorvane::applyUserEnvironment();
    return dorvane::runApplication(argc, argv);
}
