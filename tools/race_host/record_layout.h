// Where the host puts each value in the records it hands to UpdateScoring: byte offsets, sizes and
// the C type of each field. Written out here rather than taken from the plugin's own structures,
// so that a mistake in those cannot hide behind the same mistake in the host that tests them.
#pragma once

#include <stddef.h>

namespace session_field {
constexpr size_t kTrackName = 0, kTrackNameSize = 64; // char[64]
constexpr size_t kSessionNumber = 64;                 // int32
constexpr size_t kSessionTime = 68;                   // double
constexpr size_t kSessionEndTime = 76;                // double
constexpr size_t kMaximumLaps = 84;                   // int32
constexpr size_t kTrackLength = 88;                   // double
constexpr size_t kResultStream = 96;                  // const char*
constexpr size_t kVehicleCount = 104;                 // int32
constexpr size_t kSessionState = 108;                 // uint8, the game phase
constexpr size_t kYellowFlagState = 109;              // int8
constexpr size_t kSectorFlags = 110;                  // int8[3], first to last sector
constexpr size_t kStartLight = 113;                   // uint8
constexpr size_t kRedLightCount = 114;                // uint8
constexpr size_t kInRealtime = 115;                   // uint8
constexpr size_t kPlayerName = 116, kPlayerNameSize = 32;
constexpr size_t kPlayerFileName = 148, kPlayerFileNameSize = 64;
constexpr size_t kDarkCloud = 212; // double
constexpr size_t kRaining = 220;   // double
constexpr size_t kAmbientTemperature = 228;
constexpr size_t kTrackTemperature = 236;
constexpr size_t kWind = 244; // double[3]
constexpr size_t kOnPathWetness = 268;
constexpr size_t kOffPathWetness = 276;
constexpr size_t kVehicles = 540; // const vehicle entry*
constexpr size_t kRecordSize = 548;
} // namespace session_field

namespace vehicle_field {
constexpr size_t kSlotIdentifier = 0; // int32
constexpr size_t kDriverName = 4, kDriverNameSize = 32;
constexpr size_t kVehicleName = 36, kVehicleNameSize = 64;
constexpr size_t kLaps = 100;         // int16
constexpr size_t kSector = 102;       // int8: 1, 2, then 0 for the last sector
constexpr size_t kFinishStatus = 103; // int8
constexpr size_t kLapDistance = 104;  // double
constexpr size_t kPathLateral = 112;  // double, not read by the plugin
constexpr size_t kTrackEdge = 120;    // double, not read by the plugin
constexpr size_t kBestSector1 = 128, kBestSector2 = 136, kBestLapTime = 144;
constexpr size_t kLastSector1 = 152, kLastSector2 = 160, kLastLapTime = 168;
constexpr size_t kCurrentSector1 = 176, kCurrentSector2 = 184;
constexpr size_t kPitStops = 192;  // int16
constexpr size_t kPenalties = 194; // int16
constexpr size_t kIsPlayer = 196;  // uint8, not read by the plugin
constexpr size_t kControl = 197;   // int8: 0 the local player, 1 the computer
constexpr size_t kInPits = 198;    // uint8
constexpr size_t kPlace = 199;     // uint8
constexpr size_t kVehicleClass = 200, kVehicleClassSize = 32;
constexpr size_t kIntervalTime = 232; // double
constexpr size_t kIntervalLaps = 240; // int32
constexpr size_t kGapTime = 244;      // double, at a 4-byte boundary: the host packs to 4
constexpr size_t kGapLaps = 252;      // int32
constexpr size_t kLapStartTime = 256; // double
constexpr size_t kPosition = 264;     // double[3]
constexpr size_t kVelocity = 288;     // double[3], the car's own axes: forward is -z
constexpr size_t kPitState = 457;     // uint8
constexpr size_t kPitGroup = 480, kPitGroupSize = 104;
constexpr size_t kStride = 584;
} // namespace vehicle_field
