#pragma once

#include <string>

#include "output/FaceLookup.h"
#include "platform/StyledText.h"

namespace dorvane {

// Writes styled text as an RTF document that word processors open with its fonts, sizes and
// colours.
class RtfWriter {
public:
    // The RTF of `text`: a font table and a colour table of the runs' attributes, each run in its
    // own group, line breaks as paragraph ends, characters outside ASCII as Unicode escapes with
    // a "?" for readers without Unicode. Invalid UTF-8 shows as U+FFFD, control characters are
    // left out, and colours are written opaque (RTF has no transparency). A font whose name
    // shows another installed face (`faceOf`) is written as that face, with the stored name as
    // its alternative (\falt).
    static std::string document(const StyledText& text, const FaceLookup& faceOf = installedFace);
};

}  // namespace dorvane
