#include <gtest/gtest.h>

#include "platform/ColorData.h"
#include "platform/StyledText.h"

namespace dorvane {
namespace {

TEST(StyledTextTest, AppendKeepsEachRunsAttributes) {
    const TextAttributes heading{Font{"Helvetica", 16}, Color{200, 0, 0}};
    const TextAttributes line{Font{"Garamond", 11}, std::nullopt};
    StyledText list;
    list.append(StyledText("Sunday", heading));
    list.append("\n");
    list.append(StyledText("Gastroscopy", line));
    list.append(StyledText(" [10:00]", line));
    list.append("\n");
    list.append("");
    EXPECT_EQ(list.string(), "Sunday\nGastroscopy [10:00]\n");
    ASSERT_EQ(list.runs().size(), 4u);
    EXPECT_EQ(list.runs()[0].attributes, heading);
    EXPECT_EQ(list.runs()[1].attributes, TextAttributes{});
    EXPECT_EQ(list.runs()[2].text, "Gastroscopy [10:00]");
    EXPECT_TRUE(StyledText("").empty());
}

TEST(ColorDataTest, RoundTripsAndRejectsOtherTexts) {
    EXPECT_EQ(colorToData(Color{0x1f, 0x6f, 0xeb}), "#1f6feb");
    EXPECT_EQ(colorToData(Color{0x1f, 0x6f, 0xeb, 0xcc}), "#1f6febcc");
    EXPECT_EQ(colorFromData("#1F6FEB"), (Color{0x1f, 0x6f, 0xeb, 255}));
    EXPECT_EQ(colorFromData("#1f6febcc"), (Color{0x1f, 0x6f, 0xeb, 0xcc}));
    for (const char* bad :
         {"", "#", "1f6feb", "#1f6fe", "#1f6febc", "#gg0000", "red", "#1f6feb;x", "#1f6feb\"><"}) {
        EXPECT_EQ(colorFromData(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace dorvane
