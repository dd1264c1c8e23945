// The scoring records the host hands to UpdateScoring, laid out byte for byte as the host fills them:
// little-endian, 4-byte packing (so 8-byte fields may sit at offsets that are not multiples of 8).
// The plugin only reads them, only during the call, and reads nothing it does not publish.
#pragma once

#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 4)

// One vehicle's entry; the host's array holds them back to back.
struct HostVehicleRecord {
    // The first member lies at offset 0 and its four bytes put driverName at 4.
    int32_t slotIdentifier;
    // A fixed field of 32 bytes, offsets 4 to 35. The type promises no terminating zero, so a
    // reader has to stop at the field's size as well.
    char driverName[32];
    char vehicleName[64];
    // Two bytes at 100, followed by two single bytes at 102 and 103, bring lapDistance to 104
    // without padding.
    int16_t laps;
    int8_t sector;
    int8_t finishStatus;
    double lapDistance;
    // The number in an unread field's name is its offset. These bytes hold the place of data the
    // plugin does not use: 112 + 16 = 128, where bestSector1 starts. Changing the size would shift
    // all fields after it.
    uint8_t unread112[16];
    // Eight doubles run from here to currentSector2, 64 bytes in all, so pitStops follows at 128 +
    // 64 = 192.
    double bestSector1;
    double bestSector2;
    double bestLapTime;
    double lastSector1;
    double lastSector2;
    double lastLapTime;
    double currentSector1;
    double currentSector2;
    int16_t pitStops;
    int16_t penalties;
    uint8_t unread196;
    int8_t control;
    uint8_t inPits;
    uint8_t place;
    char vehicleClass[32];
    double intervalTime;
    int32_t intervalLaps;
    double gapTime;
    // This second four-byte count, at 252, brings the doubles back to a multiple of 8:
    // lapStartTime lies at 256.
    int32_t gapLaps;
    double lapStartTime;
    double position[3];
    double velocity[3];
    // 312 + 145 = 457, an odd offset that suits pitState because it is a single byte.
    uint8_t unread312[145];
    uint8_t pitState;
    // 458 + 22 = 480, the start of pitGroup, whose 104 bytes then end the entry at 584.
    uint8_t unread458[22];
    // Zero-terminated; the host states no capacity, so it is read no further than the entry's end.
    char pitGroup[104];
};

// The session-wide record, passed by reference as UpdateScoring's only argument.
struct HostScoringRecord {
    // Occupies offsets 0 to 63. sessionNumber follows at 64, and sessionTime at 68 rather than 72
    // because of the packing.
    char trackName[64];
    int32_t sessionNumber;
    double sessionTime;
    double sessionEndTime;
    int32_t maximumLaps;
    double trackLength;
    // The pointer must be eight bytes wide to fill 96 to 103. In a 32-bit build vehicleCount would
    // land at 100 and the assertions below would stop the compile.
    const char* resultStream;
    int32_t vehicleCount;
    // Eight single bytes, with sectorFlags counting as three, fill 108 to 115 and lead to
    // playerName at 116.
    uint8_t sessionState;
    int8_t yellowFlagState;
    int8_t sectorFlags[3]; // first, second, third sector
    uint8_t startLight;
    uint8_t redLightCount;
    uint8_t inRealtime;
    char playerName[32];
    // 64 bytes at 148 to 211. Even if each byte grew to three in UTF-8, the 192 bytes and a zero
    // would fit kProfileCapacity.
    char playerFileName[64];
    // This double and those after it lie 4 bytes off a multiple of 8 (212 = 26 * 8 + 4). Read them
    // through the record, where the compiler knows the packing; an ordinary double pointer would
    // promise an alignment they lack.
    double darkCloud;
    double raining;
    double ambientTemperature;
    double trackTemperature;
    double wind[3];
    double onPathWetness;
    double offPathWetness;
    // 284 + 256 = 540, so the pointer behind it is not 8-byte aligned either.
    uint8_t unread284[256];
    // Looked at only when vehicleCount is above 0.
    const HostVehicleRecord* vehicles;
};

#pragma pack(pop)

// The step from one array entry to the next: vehicles[1] starts 584 bytes in and vehicles[2] 1168.
constexpr size_t kHostVehicleStride = 584;

// The offsets below cannot notice a change in the size of the last field, pitGroup. This check
// does, and without it entries from the second on could be read from shifted positions.
static_assert(sizeof(HostVehicleRecord) == kHostVehicleStride, "vehicle entries lie 584 bytes apart");
// Each offset also checks the sizes of the fields before it, so a wrong unread block shows at the
// next named field. A mismatch stops the build instead of publishing wrong values.
static_assert(offsetof(HostVehicleRecord, driverName) == 4, "host layout");
static_assert(offsetof(HostVehicleRecord, vehicleName) == 36, "host layout");
static_assert(offsetof(HostVehicleRecord, laps) == 100, "host layout");
static_assert(offsetof(HostVehicleRecord, sector) == 102, "host layout");
static_assert(offsetof(HostVehicleRecord, finishStatus) == 103, "host layout");
static_assert(offsetof(HostVehicleRecord, lapDistance) == 104, "host layout");
static_assert(offsetof(HostVehicleRecord, bestSector1) == 128, "host layout");
static_assert(offsetof(HostVehicleRecord, bestSector2) == 136, "host layout");
static_assert(offsetof(HostVehicleRecord, bestLapTime) == 144, "host layout");
static_assert(offsetof(HostVehicleRecord, lastSector1) == 152, "host layout");
static_assert(offsetof(HostVehicleRecord, lastSector2) == 160, "host layout");
static_assert(offsetof(HostVehicleRecord, lastLapTime) == 168, "host layout");
static_assert(offsetof(HostVehicleRecord, currentSector1) == 176, "host layout");
static_assert(offsetof(HostVehicleRecord, currentSector2) == 184, "host layout");
static_assert(offsetof(HostVehicleRecord, pitStops) == 192, "host layout");
static_assert(offsetof(HostVehicleRecord, penalties) == 194, "host layout");
static_assert(offsetof(HostVehicleRecord, control) == 197, "host layout");
static_assert(offsetof(HostVehicleRecord, inPits) == 198, "host layout");
static_assert(offsetof(HostVehicleRecord, place) == 199, "host layout");
static_assert(offsetof(HostVehicleRecord, vehicleClass) == 200, "host layout");
static_assert(offsetof(HostVehicleRecord, intervalTime) == 232, "host layout");
static_assert(offsetof(HostVehicleRecord, intervalLaps) == 240, "host layout");
static_assert(offsetof(HostVehicleRecord, gapTime) == 244, "4-byte packing puts the gap time at 244");
static_assert(offsetof(HostVehicleRecord, gapLaps) == 252, "host layout");
static_assert(offsetof(HostVehicleRecord, lapStartTime) == 256, "host layout");
static_assert(offsetof(HostVehicleRecord, position) == 264, "host layout");
static_assert(offsetof(HostVehicleRecord, velocity) == 288, "host layout");
static_assert(offsetof(HostVehicleRecord, pitState) == 457, "host layout");
static_assert(offsetof(HostVehicleRecord, pitGroup) == 480, "host layout");

// Offsets are enough for this record: it arrives singly by reference, so its total size sets no
// stride.
static_assert(offsetof(HostScoringRecord, sessionNumber) == 64, "host layout");
static_assert(offsetof(HostScoringRecord, sessionTime) == 68, "4-byte packing puts the session time at 68");
static_assert(offsetof(HostScoringRecord, sessionEndTime) == 76, "host layout");
static_assert(offsetof(HostScoringRecord, maximumLaps) == 84, "host layout");
static_assert(offsetof(HostScoringRecord, trackLength) == 88, "host layout");
static_assert(offsetof(HostScoringRecord, resultStream) == 96, "host layout");
static_assert(offsetof(HostScoringRecord, vehicleCount) == 104, "host layout");
static_assert(offsetof(HostScoringRecord, sessionState) == 108, "host layout");
static_assert(offsetof(HostScoringRecord, yellowFlagState) == 109, "host layout");
static_assert(offsetof(HostScoringRecord, sectorFlags) == 110, "host layout");
static_assert(offsetof(HostScoringRecord, startLight) == 113, "host layout");
static_assert(offsetof(HostScoringRecord, redLightCount) == 114, "host layout");
static_assert(offsetof(HostScoringRecord, inRealtime) == 115, "host layout");
static_assert(offsetof(HostScoringRecord, playerName) == 116, "host layout");
static_assert(offsetof(HostScoringRecord, playerFileName) == 148, "host layout");
static_assert(offsetof(HostScoringRecord, darkCloud) == 212, "host layout");
static_assert(offsetof(HostScoringRecord, raining) == 220, "host layout");
static_assert(offsetof(HostScoringRecord, ambientTemperature) == 228, "host layout");
static_assert(offsetof(HostScoringRecord, trackTemperature) == 236, "host layout");
static_assert(offsetof(HostScoringRecord, wind) == 244, "host layout");
static_assert(offsetof(HostScoringRecord, onPathWetness) == 268, "host layout");
static_assert(offsetof(HostScoringRecord, offPathWetness) == 276, "host layout");
// As the last field's offset, 540 confirms the sum of all sizes before it, the unread block and
// the resultStream pointer included.
static_assert(offsetof(HostScoringRecord, vehicles) == 540, "4-byte packing puts the vehicle array at 540");
