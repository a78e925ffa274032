#include "output/FaceLookup.h"

#include <algorithm>
#include <cctype>

#include "platform/FontBook.h"

namespace dorvane {

std::optional<std::string> installedFace(const std::string& family) {
    return FontBook::shared().faceFor(family);
}

std::optional<std::string> alternativeFace(const FaceLookup& faceOf, const std::string& family) {
    if (!faceOf) return std::nullopt;
    std::optional<std::string> face = faceOf(family);
    if (!face || face->empty()) return std::nullopt;
    const auto lower = [](unsigned char c) { return std::tolower(c); };
    const bool same = std::equal(face->begin(), face->end(), family.begin(), family.end(),
                                 [&](char a, char b) { return lower(a) == lower(b); });
    if (same) return std::nullopt;
    return face;
}

}  // namespace dorvane
