#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/StyledText.h"

namespace dorvane {

// The installed fonts, as fontconfig knows them. A name counts as installed when a family bears
// it or an alias rule maps it to an installed family (Helvetica → Nimbus Sans, Garamond → EB
// Garamond); generic fallbacks do not count.
class FontBook {
public:
    // The shared font book of the process; loads the application's alias rules once.
    static FontBook& shared();

    // The font of that family name at that size, or none when no installed font bears the name.
    // The font keeps the name as given.
    std::optional<Font> fontWithName(std::string_view family, int points);

    // The installed family that shows the name `family` ("EB Garamond" for "Garamond"), or none
    // when no installed font bears the name.
    std::optional<std::string> faceFor(std::string_view family);

    // Every installed family, sorted, without duplicates.
    std::vector<std::string> allFamilies();

    // The names of the collections ("All Fonts" first, then "Fixed Width", ...).
    std::vector<std::string> collectionNames();

    // The families of one collection, sorted; empty for an unknown name.
    std::vector<std::string> familiesInCollection(std::string_view collection);

private:
    FontBook();
};

}  // namespace dorvane
