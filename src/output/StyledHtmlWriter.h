#pragma once

#include <string>

#include "output/FaceLookup.h"
#include "platform/StyledText.h"

namespace dorvane {

// Writes styled text as HTML whose inline styles carry each run's font, size and colour, for
// mail editors and word processors that take HTML from the clipboard. Every character of the
// text and of the font names is escaped, so no stored text can add markup or style rules.
class StyledHtmlWriter {
public:
    // One paragraph per line of `text` (an empty line gives an empty paragraph); each run with
    // attributes is a span styled with them; invalid UTF-8 shows as U+FFFD and control
    // characters are left out. A font whose name shows another installed face (`faceOf`) lists
    // that face first in font-family, then the stored name. Paragraphs have no margins, as in
    // the RTF.
    static std::string fragment(const StyledText& text, const FaceLookup& faceOf = installedFace);

    // A complete UTF-8 HTML document whose body is fragment(text).
    static std::string document(const StyledText& text, const FaceLookup& faceOf = installedFace);
};

}  // namespace dorvane
