#include "platform/FontBook.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <map>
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

// The family of the font fontconfig resolves `family` to, when that font bears the name or a
// name the alias rules bind as strongly as the name itself. Generic fallbacks (the sans-serif
// default added for an unknown name) are weakly bound, so they never count.
std::optional<std::string> installedFamilyFor(const std::string& family) {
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
    if (!match) return std::nullopt;
    FcChar8* matched = nullptr;
    for (int n = 0; FcPatternGetString(match.get(), FC_FAMILY, n, &matched) == FcResultMatch; ++n) {
        const std::string matchedFamily(reinterpret_cast<const char*>(matched));
        for (const std::string& name : strongNames) {
            if (!sameFamily(name, matchedFamily)) continue;
            // The font's first family name is the one its makers gave it.
            FcChar8* first = nullptr;
            FcPatternGetString(match.get(), FC_FAMILY, 0, &first);
            return std::string(reinterpret_cast<const char*>(first));
        }
    }
    return std::nullopt;
}

// How a font's letters are drawn, as far as its own description says.
enum class Design { Serif, SansSerif, Symbol, Unknown };

// A font without the small Latin letters, or one that calls itself pictorial or symbolic, is a
// symbol font whatever the configuration lists it under.
bool isSymbolFont(FcPattern* font, const TT_OS2* os2) {
    FcCharSet* characters = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) == FcResultMatch) {
        for (FcChar32 c = 'a'; c <= 'z'; ++c) {
            if (!FcCharSetHasChar(characters, c)) return true;
        }
    }
    if (!os2) return false;
    constexpr int kPanoseLatinPictorial = 5;
    constexpr int kClassSymbolic = 12;
    return os2->panose[0] == kPanoseLatinPictorial || (os2->sFamilyClass >> 8) == kClassSymbolic;
}

// Whether fontconfig counts `font` as monospaced, as the "Fixed Width" collection does.
bool isMonospaced(FcPattern* font) {
    int spacing = FC_PROPORTIONAL;
    return FcPatternGetInteger(font, FC_SPACING, 0, &spacing) == FcResultMatch &&
           spacing >= FC_MONO;
}

// The design of one installed font, from its OS/2 table: the PANOSE serif style, else the IBM
// family class. Type 1 fonts and fonts that leave both unset are Unknown.
Design designOf(FT_Library freetype, FcPattern* font) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return Design::Unknown;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    FT_Face face = nullptr;
    if (!freetype ||
        FT_New_Face(freetype, reinterpret_cast<const char*>(file), index, &face) != 0) {
        return isSymbolFont(font, nullptr) ? Design::Symbol : Design::Unknown;
    }
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    Design design = Design::Unknown;
    if (isSymbolFont(font, os2)) {
        design = Design::Symbol;
    } else if (os2) {
        // PANOSE's serif style (2-10 serifs of some kind, 11-13 sans) decides; the IBM family
        // class (1-5 and 7 serif, 8 sans) only where PANOSE says neither.
        const int serifStyle = os2->panose[1];
        const int familyClass = os2->sFamilyClass >> 8;
        bool panoseSerif = serifStyle >= 2 && serifStyle <= 10;
        const bool panoseSans = serifStyle >= 11 && serifStyle <= 13;
        const bool classSerif = (familyClass >= 1 && familyClass <= 5) || familyClass == 7;
        // A monospaced font often carries the PANOSE of the face it is metric-compatible with
        // (Liberation Mono that of Courier New, class sans serif): PANOSE alone does not make
        // it a serif face. Without a class, the configuration's serif list decides (Unknown).
        if (isMonospaced(font) && panoseSerif && !classSerif) panoseSerif = false;
        if (panoseSerif || (!panoseSans && classSerif)) {
            design = Design::Serif;
        } else if (panoseSans || familyClass == 8) {
            design = Design::SansSerif;
        }
    }
    FT_Done_Face(face);
    return design;
}

// The installed families of one design, sorted. A family whose fonts do not say falls back on
// the configuration's list for the generic name ("serif"); symbol fonts are never included.
std::vector<std::string> familiesOfDesign(Design wanted, const std::string& generic) {
    const std::vector<std::string> configured = configuredFamiliesFor(generic);
    FT_Library freetype = nullptr;
    if (FT_Init_FreeType(&freetype) != 0) freetype = nullptr;
    PatternPtr all(FcPatternCreate());
    ObjectSetPtr objects(
        FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_CHARSET, FC_SPACING, nullptr));
    FontSetPtr fonts(FcFontList(nullptr, all.get(), objects.get()));
    std::vector<std::string> families;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        const Design design = designOf(freetype, font);
        FcChar8* family = nullptr;
        for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &family) == FcResultMatch; ++n) {
            const std::string name(reinterpret_cast<const char*>(family));
            const bool listed =
                std::any_of(configured.begin(), configured.end(),
                            [&](const std::string& c) { return sameFamily(c, name); });
            if (design == wanted || (design == Design::Unknown && listed)) {
                families.push_back(name);
            }
        }
    }
    if (freetype) FT_Done_FreeType(freetype);
    std::sort(families.begin(), families.end());
    families.erase(std::unique(families.begin(), families.end()), families.end());
    return families;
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
    if (!installedFamilyFor(name)) return std::nullopt;
    return Font{name, points};
}

std::optional<std::string> FontBook::faceFor(std::string_view family) {
    const std::string name(family);
    if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
    std::lock_guard guard(fontconfigLock());
    // The rich-text writers ask once per run of text, and a fontconfig substitution costs far
    // more than the run; the fonts installed do not change within a run of the program.
    static std::map<std::string, std::optional<std::string>, std::less<>> known;
    if (const auto found = known.find(name); found != known.end()) return found->second;
    return known.emplace(name, installedFamilyFor(name)).first->second;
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
    if (collection == kSerif) return familiesOfDesign(Design::Serif, "serif");
    if (collection == kSansSerif) return familiesOfDesign(Design::SansSerif, "sans-serif");
    return {};
}

}  // namespace dorvane
