#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "calendar/DRVFinalEvent.h"

namespace dorvane {

class SettingsStore;

// `text` with a backslash before every character Markdown (CommonMark and the extensions of the
// usual forges and chats) could read as markup, and line breaks as spaces, so that it shows as
// written on one line.
std::string markdownEscaped(std::string_view text);

// Writes the dated list as Markdown: per date a level-two heading in the date style of
// `settings`, then one bullet per record with its display line (as the display settings shape
// it), titles, locations and headings escaped.
void writeMarkdownList(const DRVFinalEventList& entries, const SettingsStore& settings,
                       std::ostream& out);

}  // namespace dorvane
