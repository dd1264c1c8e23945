// Cloud follows a bounded random walk with a trend that turns now and then; rain comes only from
// dark cloud; the racing line dries faster than the run-offs, and the track warms in sunshine.
#include "tools/race_model/weather.h"

namespace {

double Clamp(double value, double low, double high) {
    return value < low ? low : (value > high ? high : value);
}

// Moves value towards target by at most rate per second.
double Approach(double value, double target, double rate, double seconds) {
    double step = rate * seconds;
    if (value < target) {
        return value + step > target ? target : value + step;
    }
    return value - step < target ? target : value - step;
}

} // namespace

void StartWeather(Weather& weather, uint64_t seed) {
    weather.random = DeriveRandom(seed, 2, 0);
    Random& random = weather.random;
    weather.darkCloud = Uniform(random, 0.0, 0.8);
    weather.cloudTrend = Uniform(random, -1.0, 1.0);
    weather.ambientTemperature = Uniform(random, 12.0, 27.0);
    weather.trackTemperature = weather.ambientTemperature + (1.0 - weather.darkCloud) * 12.0;
    double windSpeed = Uniform(random, 0.0, 6.0);
    double windSide = Uniform(random, -1.0, 1.0);
    weather.wind[0] = windSpeed * windSide;
    weather.wind[1] = 0.0;
    weather.wind[2] = windSpeed * (1.0 - (windSide < 0 ? -windSide : windSide));
    weather.raining = 0.0;
    weather.onPathWetness = 0.0;
    weather.offPathWetness = 0.0;
}

void EvolveWeather(Weather& weather, double seconds) {
    Random& random = weather.random;
    if (Chance(random, seconds / 240.0)) {
        weather.cloudTrend = Uniform(random, -1.0, 1.0);
    }
    weather.darkCloud =
        Clamp(weather.darkCloud + seconds * (weather.cloudTrend * 0.0012 + Bell(random) * 0.0008), 0.0, 1.0);
    double rainTarget = Clamp((weather.darkCloud - 0.72) * 3.5, 0.0, 1.0);
    weather.raining = Approach(weather.raining, rainTarget, 0.004, seconds);
    double wetTarget = weather.raining > 0.0 ? Clamp(weather.raining * 1.4, 0.0, 1.0) : 0.0;
    double dryRate = 0.0006 * (1.0 + weather.trackTemperature / 30.0);
    // Rain wets the track quickly; once it eases, the water goes only as fast as the track dries.
    bool wetting = wetTarget > weather.onPathWetness;
    weather.onPathWetness = Approach(weather.onPathWetness, wetTarget, wetting ? 0.004 : dryRate, seconds);
    weather.offPathWetness = Approach(weather.offPathWetness, wetTarget > 0.0 ? 1.0 : 0.0,
                                      wetTarget > 0.0 ? 0.005 : dryRate / 3.0, seconds);
    double sunshine = (1.0 - weather.darkCloud) * 12.0 - weather.onPathWetness * 6.0;
    weather.trackTemperature =
        Approach(weather.trackTemperature, weather.ambientTemperature + sunshine, 0.01, seconds);
    weather.ambientTemperature += seconds * Bell(random) * 0.0005;
    for (int axis = 0; axis < 3; axis += 2) {
        weather.wind[axis] = Clamp(weather.wind[axis] + seconds * Bell(random) * 0.004, -8.0, 8.0);
    }
}

double WetnessSlowdown(const Weather& weather) {
    return 1.0 + 0.09 * weather.onPathWetness + 0.02 * weather.raining;
}
