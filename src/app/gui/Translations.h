#pragma once

namespace dorvane {

// Installs the translations of the window for the user's language (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG): Dorvane's own, built into the program, and Qt's for its standard dialogs
// and buttons when they are installed. The command line and the lists it writes stay English.
// Needs a QCoreApplication; the translators live as long as it.
void installTranslations();

}  // namespace dorvane
