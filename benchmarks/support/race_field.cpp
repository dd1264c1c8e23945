// Race-like records: names with markup and Windows-1252 letters, lap and sector times with full
// binary fractions, positions that swap, cars that visit the pits; result stream lines of the
// host's three kinds, score lines among them.
#include "benchmarks/support/race_field.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Builds a synthetic race and moves it to update n. The field is made once, with names, fixed
// values and several result stream texts; each step then computes the changing values from n
// alone, so the same n gives the same record again in any order. A step must come before the
// record is used, because it sets the record's pointers to the cars and to a stream text, both
// owned by the field. Some names are split in two literals since a hex escape would swallow a
// following letter such as e.
const char* const kDrivers[] = {
    "Alex Brandt",
    "J\xFCrgen M\xFCller",
    "Ren\xE9"
    "e Lef\xE8vre",
    "O'Brien & Sons",
    "Dana <Ulrich>",
    "Karel Nilsen",
    "Zo\xEB Tanaka",
    "Hugo Ulrich",
    "Sven \xC5"
    "lberg",
    "Nina Quinn",
};
constexpr int kDriverCount = sizeof kDrivers / sizeof kDrivers[0];
constexpr double kTrackLength = 3714.2;
constexpr double kUpdateSeconds = 0.2;

// Cut to the field, always terminated, as the host's fixed fields are.
void CopyText(char* field, size_t capacity, const char* text) {
    // One byte is kept for the terminator, so a field of 32 bytes takes at most 31 characters.
    size_t length = strlen(text) < capacity - 1 ? strlen(text) : capacity - 1;
    memcpy(field, text, length);
    field[length] = '\0';
}

// A value in [0, 1) that changes with car and update and has a full binary fraction.
double Wobble(int car, long n, double rate) {
    // Scaling the sine by a large factor leaves a fraction that jumps about, yet equal arguments
    // repeat it exactly.
    double x = sin(car * 12.9898 + n * rate) * 43758.5453;
    return x - floor(x);
}

// Derives a car's whole state from the session time and a fixed pace, so nothing carries over from
// the previous step. With a pace of 84.5 at 600 s it has covered 7.1 laps: 7 complete, about 374 m
// into the next, which began at 591.5 s.
void StepVehicle(HostVehicleRecord& v, int car, int cars, long n, double sessionTime) {
    double pace = 84.0 + car * 0.37 + Wobble(car, 0, 1.0);
    double covered = sessionTime / pace;
    v.laps = static_cast<int16_t>(covered);
    v.lapDistance = (covered - floor(covered)) * kTrackLength;
    // The last part of the lap is sector 0, not 3; the current sector times below depend on this.
    v.sector = static_cast<int8_t>(v.lapDistance < 1200 ? 1 : v.lapDistance < 2500 ? 2 : 0);
    v.lapStartTime = floor(covered) * pace;
    v.bestSector1 = 27.9 + Wobble(car, 1, 1.0);
    v.bestSector2 = 29.3 + Wobble(car, 2, 1.0);
    v.bestLapTime = pace - 0.25 + Wobble(car, 3, 1.0) * 0.1;
    // Keyed by the lap count instead of n, so last-lap values hold still until the next lap is
    // complete.
    v.lastSector1 = 28.1 + Wobble(car, v.laps, 0.7);
    v.lastSector2 = 57.9 + Wobble(car, v.laps, 0.3);
    v.lastLapTime = pace + Wobble(car, v.laps, 0.9);
    // -1.0 stands for a sector not finished on this lap: in sector 2 the first time is set and the
    // second is not.
    v.currentSector1 = v.sector == 1 ? -1.0 : 28.2 + Wobble(car, n, 0.11);
    v.currentSector2 = v.sector == 0 ? 58.0 + Wobble(car, n, 0.13) : -1.0;
    // Places swap now and then between neighbours.
    int place = car + 1;
    // Each swap is made from both sides, so no place is given twice. For n from 0 to 24, car 0
    // takes place 2 and car 1 place 1, as do cars 7 and 8 with places 9 and 8. The last car has no
    // one behind it and keeps its place.
    if (((n / 25) + car) % 7 == 0 && car + 1 < cars) {
        place = car + 2;
    } else if (car > 0 && ((n / 25) + car - 1) % 7 == 0) {
        place = car;
    }
    v.place = static_cast<uint8_t>(place);
    v.gapTime = car == 0 ? 0.0 : car * 1.731 + Wobble(car, n, 0.05);
    v.gapLaps = car > cars / 2 && cars > 2 ? 1 : 0;
    v.intervalTime = car == 0 ? 0.0 : 0.4 + Wobble(car, n, 0.07) * 2.0;
    v.intervalLaps = 0;
    // The stop passes to another car every 40 updates: car 0 for n below 40, then car 16 if the
    // field has one.
    v.inPits = static_cast<uint8_t>((car + n / 40) % 17 == 0 ? 1 : 0);
    v.pitState = static_cast<uint8_t>(v.inPits ? 3 : 0);
    v.pitStops = static_cast<int16_t>(v.laps / 12);
    v.penalties = static_cast<int16_t>(car % 11 == 5 ? 1 : 0);
    v.finishStatus = 0;
    // One lap is one turn round an ellipse, so the position agrees with the lap distance.
    double angle = v.lapDistance / kTrackLength * 6.283185307179586;
    v.position[0] = 612.25 * cos(angle) + car * 0.013;
    v.position[1] = 4.5 + Wobble(car, n, 0.2);
    v.position[2] = -418.75 * sin(angle);
    v.velocity[2] = -(38.0 + Wobble(car, n, 0.17) * 40.0);
}

void NameVehicle(HostVehicleRecord& v, int car) {
    // Fields that StepVehicle doesn't set, such as the other velocity components, stay zero from
    // here on.
    memset(&v, 0, sizeof v);
    v.slotIdentifier = car * 3 + 1;
    // The number keeps names distinct when the list repeats: car 0 is "Alex Brandt 1" and car 10
    // "Alex Brandt 2".
    char name[64];
    snprintf(name, sizeof name, "%s %d", kDrivers[car % kDriverCount], car / kDriverCount + 1);
    CopyText(v.driverName, sizeof v.driverName, name);
    snprintf(name, sizeof name, "#%d Zolvarin %s <Evo>", car + 1, car % 3 ? "GT3" : "LMP2");
    CopyText(v.vehicleName, sizeof v.vehicleName, name);
    CopyText(v.vehicleClass, sizeof v.vehicleClass, car % 3 ? "GT3" : "LMP2");
    snprintf(v.pitGroup, sizeof v.pitGroup, "Group %d", car / 2 + 1);
    v.control = static_cast<int8_t>(car == 0 ? 0 : 1);
}

// Result stream lines of the host's kinds until the text holds streamBytes bytes, cut at a line end.
void FillStream(char* text, size_t streamBytes, int variant, int cars) {
    size_t used = 0;
    text[0] = '\0';
    for (long line = 0;; ++line) {
        char buffer[256];
        // The step of 7 spreads the lines over the field: with 20 cars, variant 3 names cars 3,
        // 10, 17, 4. cars must be above zero.
        int car = static_cast<int>((line * 7 + variant) % cars);
        double et = 600.0 + variant * 0.2 + line * 0.001;
        const char* driver = kDrivers[car % kDriverCount];
        int length;
        switch (line % 3) {
        case 0:
            length = snprintf(buffer, sizeof buffer,
                              "<Score et=\"%.1f\">%s(%d) lap=%ld point=%d t=%.3f et=%.3f</Score>\n", et,
                              driver, car, line / 3 + 1, car + 1, 84.0 + car * 0.37, et);
            break;
        case 1:
            length = snprintf(buffer, sizeof buffer, "<Sector et=\"%.1f\">%s(%d) sector %ld</Sector>\n", et,
                              driver, car, line % 3 + 1);
            break;
        default:
            length = snprintf(
                buffer, sizeof buffer,
                "<Incident et=\"%.1f\">%s(%d) reported contact (0.%02d) with another vehicle</Incident>\n",
                et, driver, car, static_cast<int>(line % 97));
        }
        // The first line that doesn't fit ends the text, so it may fall short of streamBytes but
        // never holds part of a line.
        if (used + static_cast<size_t>(length) > streamBytes) {
            break;
        }
        // The terminator is copied too and overwritten by the next line; the buffer needs
        // streamBytes + 1 bytes for it.
        memcpy(text + used, buffer, static_cast<size_t>(length) + 1);
        used += static_cast<size_t>(length);
    }
}

} // namespace

bool MakeRaceField(RaceField& field, int cars, size_t streamBytes) {
    // Null pointers from the start let FreeRaceField clean up after a failure part way through. A
    // field already in use must be freed first, or its buffers are lost.
    memset(&field, 0, sizeof field);
    field.cars = cars;
    // The extra element keeps the request above zero bytes, so null means failure even without
    // cars.
    field.vehicles =
        static_cast<HostVehicleRecord*>(calloc(static_cast<size_t>(cars) + 1, sizeof(HostVehicleRecord)));
    if (field.vehicles == nullptr) {
        return false;
    }
    for (int car = 0; car < cars; ++car) {
        NameVehicle(field.vehicles[car], car);
    }
    for (int variant = 0; variant < kStreamVariants; ++variant) {
        field.streams[variant] = static_cast<char*>(malloc(streamBytes + 1));
        if (field.streams[variant] == nullptr) {
            return false;
        }
        FillStream(field.streams[variant], streamBytes, variant, cars);
    }
    HostScoringRecord& r = field.record;
    CopyText(r.trackName, sizeof r.trackName, "Rivermoor Circuit");
    CopyText(r.playerName, sizeof r.playerName, "Alex Brandt");
    CopyText(r.playerFileName, sizeof r.playerFileName, "Alex Brandt");
    r.sessionNumber = 10;
    r.sessionEndTime = 3600.0;
    r.maximumLaps = 30;
    r.trackLength = kTrackLength;
    r.vehicleCount = cars;
    r.sessionState = 5;
    r.sectorFlags[0] = 11;
    r.sectorFlags[1] = 11;
    r.sectorFlags[2] = 11;
    r.redLightCount = 5;
    r.inRealtime = 1;
    return true;
}

void FreeRaceField(RaceField& field) {
    free(field.vehicles);
    for (char*& stream : field.streams) {
        free(stream);
    }
    memset(&field, 0, sizeof field);
}

void StepRaceField(RaceField& field, long n) {
    HostScoringRecord& r = field.record;
    // The added jitter stays below 0.01 s, far less than the 0.2 s step, so time always moves
    // forward.
    r.sessionTime = 600.0 + n * kUpdateSeconds + Wobble(0, n, 0.01) * 0.01;
    r.yellowFlagState = static_cast<int8_t>((n / 100) % 5 == 4 ? 1 : 0);
    r.darkCloud = 0.25 + Wobble(1, n / 50, 0.3) * 0.1;
    // Rain falls in updates 400 to 599 of every 600. It is set before the wetness values, which
    // are computed from it.
    r.raining = (n / 200) % 3 == 2 ? 0.125 + Wobble(2, n, 0.01) * 0.1 : 0.0;
    r.ambientTemperature = 21.3 + Wobble(3, n / 10, 0.05);
    r.trackTemperature = 29.8 + Wobble(4, n / 10, 0.05) * 2.0;
    r.wind[0] = 1.5 + Wobble(5, n, 0.02);
    r.wind[1] = 0.0;
    r.wind[2] = -2.25 + Wobble(6, n, 0.02);
    r.onPathWetness = r.raining * 0.5;
    r.offPathWetness = r.raining * 0.75;
    for (int car = 0; car < field.cars; ++car) {
        StepVehicle(field.vehicles[car], car, field.cars, n, r.sessionTime);
    }
    r.vehicles = field.vehicles;
    // Only the pointer changes, so switching texts costs no copy; n must not be negative, as it
    // selects the index.
    r.resultStream = field.streams[n % kStreamVariants];
}
