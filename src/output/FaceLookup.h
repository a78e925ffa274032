#pragma once

#include <functional>
#include <optional>
#include <string>

namespace dorvane {

// The installed face that shows a font name ("EB Garamond" for "Garamond"); none when no
// installed font bears the name. A word processor looks a font name up itself and may pick
// another face than the window showed (one reader shows DejaVu Serif for "Garamond" and ignores
// alternative names), so the rich-text writers name the face first and keep the stored name as
// the alternative.
using FaceLookup = std::function<std::optional<std::string>(const std::string& family)>;

// The face the font book resolves a name to.
std::optional<std::string> installedFace(const std::string& family);

// The face to offer beside `family`: the looked-up face when it is a different name, else none.
std::optional<std::string> alternativeFace(const FaceLookup& faceOf, const std::string& family);

}  // namespace dorvane
