// Names are paired from two lists with a seeded stride that is coprime to the number of pairs, so
// every car of up to 128 gets a name of its own without a search for duplicates.
#include "tools/race_model/entry_list.h"

#include <stdio.h>
#include <string.h>

namespace {

// Builds the whole field from one seed. An offset, a stride and a team offset are drawn first,
// then one pace spread for each car but the player's; names, numbers, teams and boxes follow from
// the car's index by arithmetic. The draws come in a fixed order, so adding or moving one changes
// what the same seed yields.
constexpr const char* kFirstNames[] = {
    "Alex",    "Ben",   "Carla", "Dario", "Elena",   "Felix", "Greta",   "Hugo",   "Ines",  "Jonas",
    "Kai",     "Lena",  "Marco", "Nina",  "Oscar",   "Paula", "Quentin", "Rosa",   "Sven",  "Tara",
    "Umberto", "Vera",  "Wim",   "Xenia", "Yannick", "Zoe",   "Anton",   "Bianca", "Cyril", "Dana",
    "Emil",    "Fiona", "Gino",  "Hanna", "Ivo",     "Jana",  "Karel",   "Lucia",  "Milan", "Nora",
};
constexpr const char* kLastNames[] = {
    "Albers", "Brandt", "Castell",  "Dufour",    "Eklund",  "Ferreira", "Gallo",  "Hartmann",
    "Ibsen",  "Jansen", "Kowalski", "Lindqvist", "Moretti", "Novak",    "Okafor", "Petit",
    "Quinn",  "Rossi",  "Santos",   "Tanaka",    "Ulrich",  "Varga",    "Weber",  "Xu",
    "Yilmaz", "Zeller", "Arnaud",   "Berger",    "Costa",   "Dvorak",   "Engel",  "Fischer",
    "Giraud", "Horvat", "Iversen",  "Juric",     "Keller",  "Lambert",  "Marsh",  "Nilsen",
};
constexpr const char* kTeams[] = {
    "Brightwater Racing", "Kestrel Motorsport",   "Halden GP",        "Northgate Competition",
    "Vellmar Autosport",  "Redcliff Engineering", "Sable Works",      "Orion Speed",
    "Larchmont Racing",   "Tiber Motorsport",     "Greyfield Team",   "Alder Performance",
    "Copperline",         "Marlow Racing",        "Vantage Point GT", "Stormhill Works",
};
// Must equal the length of both name lists, since NameCar indexes them with the remainder and the
// quotient by it.
constexpr int kNameCount = 40;
constexpr int kPairCount = kNameCount * kNameCount;
constexpr int kTeamCount = sizeof kTeams / sizeof kTeams[0];

struct ClassInfo {
    const char* name;
    // The base lap time in seconds, so a larger pace is a slower car.
    double pace;
};
constexpr ClassInfo kClasses[2] = {{"GT3", 84.0}, {"GT4", 91.5}};

int PickStride(Random& random) {
    for (;;) {
        // The bounds keep neighbouring cars more than 40 pairs apart either way round, so they
        // differ in last name too. A draw of 44 becomes 45 and is rejected; 46 becomes 47 and is
        // kept.
        int stride = UniformInt(random, 41, kPairCount - 41) | 1;
        if (stride % 5 != 0) {
            return stride; // odd and not a multiple of 5: coprime to 1600
        }
    }
}

void NameCar(Car& car, int index, int offset, int stride, const char* playerName) {
    if (car.entry.player) {
        snprintf(car.entry.driver, sizeof car.entry.driver, "%s", playerName);
        return;
    }
    // With offset 100 and stride 47, car 3 gets pair 241: first name 1 and last name 6, "Ben
    // Gallo".
    int pair = (offset + index * stride) % kPairCount;
    snprintf(car.entry.driver, sizeof car.entry.driver, "%s %s", kFirstNames[pair % kNameCount],
             kLastNames[pair / kNameCount]);
}

} // namespace

void BuildEntryList(Car* cars, int carCount, uint64_t seed, const char* playerName) {
    Random random = DeriveRandom(seed, 1, 0);
    int offset = UniformInt(random, 0, kPairCount - 1);
    int stride = PickStride(random);
    int teamOffset = UniformInt(random, 0, kTeamCount - 1);
    // Rounds 60 % up: 7 cars give 51 / 10 = 5, and a single car is still in the fast class.
    int fastClassCount = (carCount * 6 + 9) / 10;
    for (int i = 0; i < carCount; ++i) {
        Car& car = cars[i];
        memset(&car, 0, sizeof car);
        int classIndex = i < fastClassCount ? 0 : 1;
        // Cars 2n and 2n + 1 share a team, and with it the pit group and the box.
        int team = i / 2;
        car.entry.id = i;
        car.entry.player = i == 0;
        NameCar(car, i, offset, stride, playerName);
        // 37 has no factor in common with 200, so the numbers do not repeat within 128 cars.
        snprintf(car.entry.vehicle, sizeof car.entry.vehicle, "%s #%d %s",
                 kTeams[(teamOffset + team) % kTeamCount], (i * 37 + offset) % 200 + 1,
                 kClasses[classIndex].name);
        snprintf(car.entry.vehicleClass, sizeof car.entry.vehicleClass, "%s", kClasses[classIndex].name);
        snprintf(car.entry.pitGroup, sizeof car.entry.pitGroup, "Group %d", team + 1);
        // Boxes lie from 60 to 372; from the 28th team on they are shared.
        car.entry.boxDistance = 60.0 + (team % 27) * 12.0;
        // The player sits mid-field in the class; the others spread over 2.5 %.
        double spread = car.entry.player ? 0.012 : Uniform(random, 0.0, 0.025);
        car.entry.pace = kClasses[classIndex].pace * (1.0 + spread);
    }
}
