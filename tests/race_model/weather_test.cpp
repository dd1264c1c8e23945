// The weather over a long day: every value stays in the range the host's records give it, and rain
// comes only from dark cloud.
#include <gtest/gtest.h>

#include "tools/race_model/weather.h"

namespace {

TEST(WeatherTest, ValuesStayInTheirRangesAndRainNeedsDarkCloud) {
    int rainyDays = 0;
    for (uint64_t seed = 0; seed < 40; ++seed) {
        Weather weather{};
        StartWeather(weather, seed);
        bool rained = false;
        for (int step = 0; step < 12 * 3600 * 5; ++step) { // twelve hours of updates
            EvolveWeather(weather, 0.2);
            ASSERT_TRUE(weather.darkCloud >= 0.0 && weather.darkCloud <= 1.0) << seed;
            ASSERT_TRUE(weather.raining >= 0.0 && weather.raining <= 1.0) << seed;
            ASSERT_TRUE(weather.onPathWetness >= 0.0 && weather.onPathWetness <= 1.0) << seed;
            ASSERT_TRUE(weather.offPathWetness >= 0.0 && weather.offPathWetness <= 1.0) << seed;
            ASSERT_TRUE(weather.wind[0] >= -8.0 && weather.wind[0] <= 8.0) << seed;
            ASSERT_EQ(weather.wind[1], 0.0) << "no wind from below";
            ASSERT_TRUE(weather.trackTemperature > -20.0 && weather.trackTemperature < 60.0) << seed;
            if (weather.raining > 0.0 && !rained) {
                rained = true;
                ASSERT_GT(weather.darkCloud, 0.72) << "rain begins only under dark cloud";
            }
            ASSERT_GE(WetnessSlowdown(weather), 1.0);
        }
        rainyDays += rained ? 1 : 0;
    }
    EXPECT_GT(rainyDays, 0) << "the rain check above has been reached";
}

} // namespace
