// Where the host puts each value of the records it hands to UpdateScoring: byte offsets, text
// capacities and the vehicle stride, written from the host's field tables for the test hosts, the
// record builder and the race host. Never taken from host/: a mistake there must meet a different
// picture here (tools/host_side/host_layout_check.cpp compares the two).
#pragma once

#include <stddef.h>

// The session record; little-endian, packed to 4, so 8-byte values may sit off an 8-byte boundary.
namespace session_at {
constexpr size_t kTrackName = 0, kTrackNameSize = 64;             // char[64]
constexpr size_t kSessionNumber = 64;                             // int32
constexpr size_t kSessionTime = 68;                               // double
constexpr size_t kSessionEnd = 76;                                // double
constexpr size_t kMaxLaps = 84;                                   // int32
constexpr size_t kTrackLength = 88;                               // double
constexpr size_t kResultStream = 96;                              // const char*
constexpr size_t kVehicleCount = 104;                             // int32
constexpr size_t kSessionState = 108;                             // uint8, the game phase
constexpr size_t kYellowFlag = 109;                               // int8
constexpr size_t kSector1Flag = 110;                              // int8, first sector
constexpr size_t kSector2Flag = 111;                              // int8
constexpr size_t kSector3Flag = 112;                              // int8
constexpr size_t kStartLight = 113;                               // uint8
constexpr size_t kRedLights = 114;                                // uint8
constexpr size_t kInRealtime = 115;                               // uint8
constexpr size_t kPlayerName = 116, kPlayerNameSize = 32;         // char[32]
constexpr size_t kPlayerFileName = 148, kPlayerFileNameSize = 64; // char[64]
constexpr size_t kDarkCloud = 212;                                // double
constexpr size_t kRaining = 220;                                  // double
constexpr size_t kAmbientTemp = 228;                              // double
constexpr size_t kTrackTemp = 236;                                // double
constexpr size_t kWind = 244;                                     // double[3]
constexpr size_t kOnPathWetness = 268;                            // double
constexpr size_t kOffPathWetness = 276;                           // double
constexpr size_t kVehicleArray = 540;                             // const vehicle entry*
// The bytes of the session record the plugin reads: up to the end of the vehicle array pointer.
constexpr size_t kSize = 548;
} // namespace session_at

// One entry of the vehicle array; the entries lie kStride bytes apart.
namespace vehicle_at {
constexpr size_t kSlotId = 0;                                  // int32
constexpr size_t kDriverName = 4, kDriverNameSize = 32;        // char[32]
constexpr size_t kVehicleName = 36, kVehicleNameSize = 64;     // char[64]
constexpr size_t kLaps = 100;                                  // int16
constexpr size_t kSector = 102;                                // int8: 1, 2, then 0 for the last sector
constexpr size_t kFinishStatus = 103;                          // int8
constexpr size_t kLapDist = 104;                               // double
constexpr size_t kPathLateral = 112;                           // double, not read by the plugin
constexpr size_t kTrackEdge = 120;                             // double, not read by the plugin
constexpr size_t kBestS1 = 128, kBestS2 = 136, kBestLap = 144; // double each
constexpr size_t kLastS1 = 152, kLastS2 = 160, kLastLap = 168; // double each
constexpr size_t kCurS1 = 176, kCurS2 = 184;                   // double each
constexpr size_t kPitstops = 192;                              // int16
constexpr size_t kPenalties = 194;                             // int16
constexpr size_t kIsPlayer = 196;                              // uint8, not read by the plugin
constexpr size_t kControl = 197;                               // int8: 0 the local player, 1 the computer
constexpr size_t kInPits = 198;                                // uint8
constexpr size_t kPlace = 199;                                 // uint8
constexpr size_t kVehicleClass = 200, kVehicleClassSize = 32;  // char[32]
constexpr size_t kIntTime = 232;                               // double
constexpr size_t kIntLaps = 240;                               // int32
constexpr size_t kGapTime = 244;                               // double
constexpr size_t kGapLaps = 252;                               // int32
constexpr size_t kLapStart = 256;                              // double
constexpr size_t kPos = 264;                                   // double[3]
constexpr size_t kVelocity = 288;                              // double[3], the car's axes: forward is -z
constexpr size_t kPitState = 457;                              // uint8
constexpr size_t kPitGroup = 480, kPitGroupSize = 104;         // char[104]
constexpr size_t kStride = 584;
} // namespace vehicle_at
