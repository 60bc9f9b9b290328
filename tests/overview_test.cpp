/*
 * Checks the resource table by calling its three line printers directly and comparing the caught
 * output character by character.
 */
#include "console.h"
#include "game.h"

#include <gtest/gtest.h>

namespace {

TEST(Overview, ThreeLinesInOneTableAtTheStartOfAGame) {
    int landTotal = 0;
    Console console;
    showLand(3, 10, 12, 0, landTotal);
    showPeople(10, 18, 0, 0, 6);
    showMaterials(100, 50, 0, 0, 1);
    EXPECT_EQ(console.output(),
              "LAND    : Total   25  Houses    3  Clear    10  Forest     12  Crops         0\n"
              "PEOPLE  : Total   10  Maximum  18  Farming   0  Surveying   0  Available     6\n"
              "SUPPLIES: Food   100  Wood     50  Ore       0  Crystal     0  Tool Level    1\n");
    EXPECT_EQ(landTotal, 25);
}

TEST(Overview, LandTotalIsTheSumOfTheLandAndFarmingComesBeforeSurveying) {
    // Starting from 999 shows that the total is overwritten, not added to: 4 + 9 + 11 + 7 = 31.
    int landTotal = 999;
    Console console;
    showLand(4, 9, 11, 7, landTotal);
    // Surveying is passed before farming, 5 and then 8, but printed after it.
    showPeople(30, 36, 5, 8, 2);
    EXPECT_EQ(landTotal, 31);
    EXPECT_EQ(console.output(),
              "LAND    : Total   31  Houses    4  Clear     9  Forest     11  Crops         7\n"
              "PEOPLE  : Total   30  Maximum  36  Farming   8  Surveying   5  Available     2\n");
}

TEST(Overview, ANumberWiderThanItsFieldPushesTheLineRight) {
    Console console;
    // The food field is 6 wide, so the 7 characters of -123456 shift the rest by one; 1234567 just
    // fills the 7 of wood. No digit is cut off.
    showMaterials(-123456, 1234567, 0, 0, 10);
    EXPECT_EQ(console.output(),
              "SUPPLIES: Food-123456  Wood1234567  Ore       0  Crystal     0  Tool Level   10\n");
}

} // namespace
