// The entry list: a name of its own for every car of any field, the player in car 0, two classes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tools/race_model/entry_list.h"

namespace {

// Builds entry lists of several sizes from fixed seeds and checks names, numbering, class shares
// and pace. One buffer of kMostCars serves all builds of a test, so only the first count cars
// belong to the current list.
TEST(EntryListTest, EveryCarOfAnyFieldHasANameOfItsOwn) {
    std::vector<Car> cars(kMostCars);
    // The last seed is the largest uint64_t value, where any arithmetic on the seed wraps around.
    for (uint64_t seed : {0ull, 1ull, 20ull, 18446744073709551615ull}) {
        for (int count : {1, 2, 60, kMostCars}) {
            BuildEntryList(cars.data(), count, seed, "Player");
            std::set<std::string> names;
            for (int i = 0; i < count; ++i) {
                names.insert(cars[i].entry.driver);
            }
            // The set drops duplicates, so two cars sharing a name make it smaller than count.
            EXPECT_EQ(names.size(), static_cast<size_t>(count))
                << "seed " << seed << ", " << count << " cars";
        }
    }
}

TEST(EntryListTest, ThePlayerDrivesCarZeroAndTheFasterClassFillsSixTenths) {
    std::vector<Car> cars(kMostCars);
    for (int count : {1, 5, 20, 128}) {
        BuildEntryList(cars.data(), count, 7, "Test Driver");
        EXPECT_STREQ(cars[0].entry.driver, "Test Driver");
        int fast = 0;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(cars[i].entry.player, i == 0);
            EXPECT_EQ(cars[i].entry.id, i);
            bool gt3 = std::string(cars[i].entry.vehicleClass) == "GT3";
            fast += gt3 ? 1 : 0;
            double classPace = gt3 ? 84.0 : 91.5;
            // The bands are 84.0 to 86.1 and 91.5 to 93.7875, so they never overlap.
            EXPECT_TRUE(cars[i].entry.pace >= classPace && cars[i].entry.pace <= classPace * 1.025)
                << cars[i].entry.driver << " " << cars[i].entry.pace;
        }
        // Six tenths rounded up: 1 car gives 1, 5 give 3, 20 give 12, and 128 give 77 (from 76.8).
        EXPECT_EQ(fast, (count * 6 + 9) / 10) << count << " cars";
    }
}

} // namespace
