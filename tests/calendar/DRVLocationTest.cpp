#include <gtest/gtest.h>

#include "calendar/DRVLocation.h"

namespace dorvane {
namespace {

TEST(DRVLocation, NewTallyIsTickedAndCountsOne) {
    DRVLocation tally("Cathouse");
    EXPECT_EQ(tally.location(), "Cathouse");
    EXPECT_EQ(tally.box(), 1);
    EXPECT_EQ(tally.lCount(), 1);
    tally.increaseLocationCount();
    tally.increaseLocationCount();
    EXPECT_EQ(tally.lCount(), 3);
}

TEST(DRVLocation, TickBoxSwapsAndSets) {
    DRVLocation tally("");
    tally.swapBoxStatus();
    EXPECT_EQ(tally.box(), 0);
    tally.swapBoxStatus();
    EXPECT_EQ(tally.box(), 1);
    tally.setBox(0);
    EXPECT_EQ(tally.box(), 0);
    tally.swapBoxStatus();
    EXPECT_EQ(tally.box(), 1);
}

}  // namespace
}  // namespace dorvane
