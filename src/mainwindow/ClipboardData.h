#pragma once

#include <QMimeData>
#include <cstdint>
#include <memory>

#include "calendar/DRVFinalEvent.h"

namespace dorvane {

class SettingsStore;

// The forms the list can take on the clipboard, as the OutputType setting numbers them.
enum class OutputForm : std::int64_t { PlainText = 0, Html = 1, RichText = 2, Markdown = 3 };

// What Go puts on the clipboard for `records` in the form `outputType` names: plain text (0);
// the HTML markup itself as text, for pasting into a page's source (1); Markdown as plain text
// and as text/markdown (3); or, for any other value, rich text as styled HTML and RTF with the
// plain text beside them. The list is written as `settings` say.
std::unique_ptr<QMimeData> clipboardData(std::int64_t outputType, const SettingsStore& settings,
                                         const DRVFinalEventList& records);

}  // namespace dorvane
