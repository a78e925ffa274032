#include "platform/FontBook.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/DataFiles.h"

namespace dorvane {
namespace {

constexpr const char* kAllFonts = "All Fonts";
constexpr const char* kFixedWidth = "Fixed Width";
constexpr const char* kSerif = "Serif";
constexpr const char* kSansSerif = "Sans Serif";

// fontconfig is not thread-safe for configuration changes; every use goes through this lock.
std::mutex& fontconfigLock() {
    static std::mutex lock;
    return lock;
}

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
struct ObjectSetDeleter {
    void operator()(FcObjectSet* set) const { FcObjectSetDestroy(set); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;
using FontSetPtr = std::unique_ptr<FcFontSet, FontSetDeleter>;
using ObjectSetPtr = std::unique_ptr<FcObjectSet, ObjectSetDeleter>;

const FcChar8* fc(const std::string& text) {
    return reinterpret_cast<const FcChar8*>(text.c_str());
}

bool sameFamily(const std::string& a, const std::string& b) {
    return FcStrCmpIgnoreCase(fc(a), fc(b)) == 0;
}

// Every family name of every installed font matching `pattern`, sorted, without duplicates.
std::vector<std::string> familiesMatching(FcPattern* pattern) {
    ObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, nullptr));
    FontSetPtr fonts(FcFontList(nullptr, pattern, objects.get()));
    std::vector<std::string> families;
    if (!fonts) return families;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8* family = nullptr;
        for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch;
             ++n) {
            families.emplace_back(reinterpret_cast<const char*>(family));
        }
    }
    std::sort(families.begin(), families.end());
    families.erase(std::unique(families.begin(), families.end()), families.end());
    return families;
}

// The family names the configuration lists for a generic name ("serif"), in any order.
std::vector<std::string> configuredFamiliesFor(const std::string& generic) {
    PatternPtr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, fc(generic));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    std::vector<std::string> families;
    FcChar8* family = nullptr;
    for (int n = 0; FcPatternGetString(pattern.get(), FC_FAMILY, n, &family) == FcResultMatch;
         ++n) {
        families.emplace_back(reinterpret_cast<const char*>(family));
    }
    return families;
}

// Whether fontconfig resolves `family` to a font that bears that name or a name the alias rules
// bind as strongly as the name itself. Generic fallbacks (the sans-serif default added for an
// unknown name) are weakly bound, so they never count.
bool resolvesToInstalledFont(const std::string& family) {
    PatternPtr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, fc(family));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());

    std::vector<std::string> strongNames;
    FcValue value;
    FcValueBinding binding;
    for (int n = 0;
         FcPatternGetWithBinding(pattern.get(), FC_FAMILY, n, &value, &binding) == FcResultMatch;
         ++n) {
        if (value.type == FcTypeString && binding != FcValueBindingWeak) {
            strongNames.emplace_back(reinterpret_cast<const char*>(value.u.s));
        }
    }

    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match) return false;
    FcChar8* matched = nullptr;
    for (int n = 0; FcPatternGetString(match.get(), FC_FAMILY, n, &matched) == FcResultMatch; ++n) {
        const std::string matchedFamily(reinterpret_cast<const char*>(matched));
        for (const std::string& name : strongNames) {
            if (sameFamily(name, matchedFamily)) return true;
        }
    }
    return false;
}

// Keeps the members of `families` that appear (case-insensitively) in `wanted`.
std::vector<std::string> intersect(const std::vector<std::string>& families,
                                   const std::vector<std::string>& wanted) {
    std::vector<std::string> result;
    for (const std::string& family : families) {
        const bool listed = std::any_of(wanted.begin(), wanted.end(), [&](const std::string& w) {
            return sameFamily(w, family);
        });
        if (listed) result.push_back(family);
    }
    return result;
}

}  // namespace

FontBook::FontBook() {
    std::lock_guard guard(fontconfigLock());
    FcInit();
    if (const auto file = findDataFile("fonts.conf")) {
        FcConfigParseAndLoad(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(file->c_str()),
                             FcTrue);
    }
}

FontBook& FontBook::shared() {
    static FontBook book;
    return book;
}

std::optional<Font> FontBook::fontWithName(std::string_view family, int points) {
    const std::string name(family);
    // fontconfig reads names up to the first NUL; such a name could only match a shorter one.
    if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
    std::lock_guard guard(fontconfigLock());
    if (!resolvesToInstalledFont(name)) return std::nullopt;
    return Font{name, points};
}

std::vector<std::string> FontBook::allFamilies() {
    std::lock_guard guard(fontconfigLock());
    PatternPtr all(FcPatternCreate());
    return familiesMatching(all.get());
}

std::vector<std::string> FontBook::collectionNames() {
    return {kAllFonts, kFixedWidth, kSerif, kSansSerif};
}

std::vector<std::string> FontBook::familiesInCollection(std::string_view collection) {
    if (collection == kAllFonts) return allFamilies();
    std::lock_guard guard(fontconfigLock());
    if (collection == kFixedWidth) {
        PatternPtr mono(FcPatternCreate());
        FcPatternAddInteger(mono.get(), FC_SPACING, FC_MONO);
        return familiesMatching(mono.get());
    }
    if (collection == kSerif || collection == kSansSerif) {
        PatternPtr all(FcPatternCreate());
        const std::string generic = collection == kSerif ? "serif" : "sans-serif";
        return intersect(familiesMatching(all.get()), configuredFamiliesFor(generic));
    }
    return {};
}

}  // namespace dorvane
