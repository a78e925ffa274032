#include <gtest/gtest.h>

#include <algorithm>

#include "platform/FontBook.h"
#include "support/TestSupport.h"

namespace dorvane {
namespace {

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

struct NameCase {
    const char* name;
    bool installed;
};

// Quoted, so the empty name has a case name too.
void PrintTo(const NameCase& c, std::ostream* out) { *out << '"' << c.name << '"'; }

class FontBookNames : public ::testing::TestWithParam<NameCase> {};

// Installed families and declared twins resolve; unknown names and generic families do not,
// even though fontconfig would still hand out its fallback font for them.
TEST_P(FontBookNames, ResolvesOnlyInstalledFamiliesAndTwins) {
    const NameCase& c = GetParam();
    const auto font = FontBook::shared().fontWithName(c.name, 16);
    EXPECT_EQ(font.has_value(), c.installed) << c.name;
    if (font) {
        EXPECT_EQ(font->family, c.name) << "the font keeps the name as given";
        EXPECT_EQ(font->points, 16);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, FontBookNames,
    ::testing::Values(NameCase{"Nimbus Sans", true}, NameCase{"nimbus sans", true},
                      NameCase{"DejaVu Sans Mono", true}, NameCase{"EB Garamond", true},
                      NameCase{"Helvetica", true},  // twin from the URW fonts' own rules
                      NameCase{"Garamond", true},   // twin from our alias file
                      NameCase{"GARAMOND", true}, NameCase{"NoSuchFontXYZ", false},
                      NameCase{"sans-serif", false}, NameCase{"serif", false},
                      NameCase{"monospace", false}, NameCase{"", false},
                      NameCase{"Nimbus Sans\nX", false}),
    test::ReadableCaseName());

TEST(FontBook, NameWithEmbeddedNulIsNotInstalled) {
    using namespace std::string_view_literals;
    EXPECT_FALSE(FontBook::shared().fontWithName("Nimbus Sans\0Evil"sv, 12));
}

// The face that shows a name: the twin for an alias, the family itself, none for the unknown.
TEST(FontBook, FaceForNamesTheInstalledFace) {
    FontBook& book = FontBook::shared();
    EXPECT_EQ(book.faceFor("Garamond"), std::optional<std::string>("EB Garamond"));
    EXPECT_EQ(book.faceFor("Helvetica"), std::optional<std::string>("Nimbus Sans"));
    EXPECT_EQ(book.faceFor("DejaVu Serif"), std::optional<std::string>("DejaVu Serif"));
    EXPECT_EQ(book.faceFor("NoSuchFontXYZ"), std::nullopt);
    EXPECT_EQ(book.faceFor("serif"), std::nullopt);
}

TEST(FontBook, AllFamiliesAreSortedUniqueAndIncludeTheDefaultsTwins) {
    const auto families = FontBook::shared().allFamilies();
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
    EXPECT_EQ(std::adjacent_find(families.begin(), families.end()), families.end());
    EXPECT_TRUE(contains(families, "Nimbus Sans"));
    EXPECT_TRUE(contains(families, "EB Garamond"));
    EXPECT_FALSE(contains(families, "Garamond")) << "aliases are not families";
}

TEST(FontBook, CollectionsSortFamiliesByKind) {
    FontBook& book = FontBook::shared();
    const auto names = book.collectionNames();
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "All Fonts");
    EXPECT_EQ(names[1], "Fixed Width");
    EXPECT_EQ(book.familiesInCollection("All Fonts"), book.allFamilies());

    const auto fixed = book.familiesInCollection("Fixed Width");
    EXPECT_TRUE(contains(fixed, "DejaVu Sans Mono"));
    EXPECT_TRUE(contains(fixed, "Nimbus Mono PS"));
    EXPECT_FALSE(contains(fixed, "DejaVu Sans"));

    // By the design the fonts declare: serif faces the configuration does not list (EB
    // Garamond) are serif; a symbol font is in neither, whatever the configuration lists.
    const auto serif = book.familiesInCollection("Serif");
    for (const char* family : {"DejaVu Serif", "EB Garamond", "Nimbus Roman", "P052"}) {
        EXPECT_TRUE(contains(serif, family)) << family;
    }
    const auto sans = book.familiesInCollection("Sans Serif");
    for (const char* family : {"Nimbus Sans", "DejaVu Sans"}) {
        EXPECT_TRUE(contains(sans, family)) << family;
    }
    for (const char* family : {"DejaVu Sans", "Nimbus Sans", "Standard Symbols PS", "D050000L"}) {
        EXPECT_FALSE(contains(serif, family)) << family;
    }
    for (const char* family : {"DejaVu Serif", "EB Garamond", "Standard Symbols PS", "D050000L"}) {
        EXPECT_FALSE(contains(sans, family)) << family;
    }

    for (const auto& name : names) {
        const auto members = book.familiesInCollection(name);
        EXPECT_FALSE(members.empty()) << name;
        EXPECT_TRUE(std::is_sorted(members.begin(), members.end())) << name;
    }
    EXPECT_TRUE(book.familiesInCollection("No Such Collection").empty());
}

}  // namespace
}  // namespace dorvane
