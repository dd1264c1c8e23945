// The one place where the host's picture of the records (tools/host_side/host_layout.h) meets the
// plugin's (host/host_records.h): any field on which they disagree stops the build.
#include "host/host_records.h"
#include "tools/host_side/host_layout.h"

// Compares two separately written descriptions of the same binary records at compile time and
// produces no code that runs. The session record is checked first, then the vehicle entry, each
// starting with its total size and going on in order of offset. Text fields are checked for
// capacity as well as position. A mismatch stops the build with the field's name as the message,
// so a change to either description has to be matched in the other.
#define SAME_OFFSET(record, field, offset) static_assert(offsetof(record, field) == (offset), #field)
// sizeof does not evaluate its operand, so the member can be named without an object.
#define SAME_SIZE(record, field, size) static_assert(sizeof(record::field) == (size), #field " size")

// The total catches what offsets cannot: a member or padding after the last field. The vehicle
// pointer at 540 plus 8 bytes makes 548, so the check holds only where pointers are 8 bytes wide.
static_assert(sizeof(HostScoringRecord) == session_at::kSize, "session record size");
SAME_OFFSET(HostScoringRecord, trackName, session_at::kTrackName);
SAME_SIZE(HostScoringRecord, trackName, session_at::kTrackNameSize);
SAME_OFFSET(HostScoringRecord, sessionNumber, session_at::kSessionNumber);
// This offset depends on packing to 4: with 8-byte alignment the double after the int32 at 64
// would move from 68 to 72.
SAME_OFFSET(HostScoringRecord, sessionTime, session_at::kSessionTime);
SAME_OFFSET(HostScoringRecord, sessionEndTime, session_at::kSessionEnd);
SAME_OFFSET(HostScoringRecord, maximumLaps, session_at::kMaxLaps);
SAME_OFFSET(HostScoringRecord, trackLength, session_at::kTrackLength);
SAME_OFFSET(HostScoringRecord, resultStream, session_at::kResultStream);
SAME_OFFSET(HostScoringRecord, vehicleCount, session_at::kVehicleCount);
SAME_OFFSET(HostScoringRecord, sessionState, session_at::kSessionState);
SAME_OFFSET(HostScoringRecord, yellowFlagState, session_at::kYellowFlag);
// The plugin has one field where the host lists three offsets, so only its start can be compared.
// The next two lines tie the other flags to it, giving 110, 111 and 112, and startLight at 113
// leaves no room for more.
SAME_OFFSET(HostScoringRecord, sectorFlags, session_at::kSector1Flag);
static_assert(session_at::kSector2Flag == session_at::kSector1Flag + 1, "sector flags in order");
static_assert(session_at::kSector3Flag == session_at::kSector1Flag + 2, "sector flags in order");
SAME_OFFSET(HostScoringRecord, startLight, session_at::kStartLight);
SAME_OFFSET(HostScoringRecord, redLightCount, session_at::kRedLights);
SAME_OFFSET(HostScoringRecord, inRealtime, session_at::kInRealtime);
SAME_OFFSET(HostScoringRecord, playerName, session_at::kPlayerName);
SAME_SIZE(HostScoringRecord, playerName, session_at::kPlayerNameSize);
SAME_OFFSET(HostScoringRecord, playerFileName, session_at::kPlayerFileName);
SAME_SIZE(HostScoringRecord, playerFileName, session_at::kPlayerFileNameSize);
SAME_OFFSET(HostScoringRecord, darkCloud, session_at::kDarkCloud);
SAME_OFFSET(HostScoringRecord, raining, session_at::kRaining);
SAME_OFFSET(HostScoringRecord, ambientTemperature, session_at::kAmbientTemp);
SAME_OFFSET(HostScoringRecord, trackTemperature, session_at::kTrackTemp);
// Three doubles from 244 end at 268, where onPathWetness must begin, so the neighbouring checks
// also fix the room for wind.
SAME_OFFSET(HostScoringRecord, wind, session_at::kWind);
SAME_OFFSET(HostScoringRecord, onPathWetness, session_at::kOnPathWetness);
SAME_OFFSET(HostScoringRecord, offPathWetness, session_at::kOffPathWetness);
SAME_OFFSET(HostScoringRecord, vehicles, session_at::kVehicleArray);

// Pointer arithmetic on the record steps by its size, so a wrong total would misplace the entries
// after the first: the third must start at 2 * 584 = 1168.
static_assert(sizeof(HostVehicleRecord) == vehicle_at::kStride, "vehicle stride");
SAME_OFFSET(HostVehicleRecord, slotIdentifier, vehicle_at::kSlotId);
SAME_OFFSET(HostVehicleRecord, driverName, vehicle_at::kDriverName);
SAME_SIZE(HostVehicleRecord, driverName, vehicle_at::kDriverNameSize);
SAME_OFFSET(HostVehicleRecord, vehicleName, vehicle_at::kVehicleName);
SAME_SIZE(HostVehicleRecord, vehicleName, vehicle_at::kVehicleNameSize);
SAME_OFFSET(HostVehicleRecord, laps, vehicle_at::kLaps);
SAME_OFFSET(HostVehicleRecord, sector, vehicle_at::kSector);
SAME_OFFSET(HostVehicleRecord, finishStatus, vehicle_at::kFinishStatus);
SAME_OFFSET(HostVehicleRecord, lapDistance, vehicle_at::kLapDist);
// The two doubles between lapDistance at 104 and this field at 128 are not read by the plugin and
// have no check of their own.
SAME_OFFSET(HostVehicleRecord, bestSector1, vehicle_at::kBestS1);
SAME_OFFSET(HostVehicleRecord, bestSector2, vehicle_at::kBestS2);
SAME_OFFSET(HostVehicleRecord, bestLapTime, vehicle_at::kBestLap);
SAME_OFFSET(HostVehicleRecord, lastSector1, vehicle_at::kLastS1);
SAME_OFFSET(HostVehicleRecord, lastSector2, vehicle_at::kLastS2);
SAME_OFFSET(HostVehicleRecord, lastLapTime, vehicle_at::kLastLap);
SAME_OFFSET(HostVehicleRecord, currentSector1, vehicle_at::kCurS1);
SAME_OFFSET(HostVehicleRecord, currentSector2, vehicle_at::kCurS2);
SAME_OFFSET(HostVehicleRecord, pitStops, vehicle_at::kPitstops);
SAME_OFFSET(HostVehicleRecord, penalties, vehicle_at::kPenalties);
SAME_OFFSET(HostVehicleRecord, control, vehicle_at::kControl);
SAME_OFFSET(HostVehicleRecord, inPits, vehicle_at::kInPits);
SAME_OFFSET(HostVehicleRecord, place, vehicle_at::kPlace);
SAME_OFFSET(HostVehicleRecord, vehicleClass, vehicle_at::kVehicleClass);
SAME_SIZE(HostVehicleRecord, vehicleClass, vehicle_at::kVehicleClassSize);
SAME_OFFSET(HostVehicleRecord, intervalTime, vehicle_at::kIntTime);
SAME_OFFSET(HostVehicleRecord, intervalLaps, vehicle_at::kIntLaps);
// The int32 before it ends at 244, which is not a multiple of 8, so this double also relies on the
// packing.
SAME_OFFSET(HostVehicleRecord, gapTime, vehicle_at::kGapTime);
SAME_OFFSET(HostVehicleRecord, gapLaps, vehicle_at::kGapLaps);
SAME_OFFSET(HostVehicleRecord, lapStartTime, vehicle_at::kLapStart);
SAME_OFFSET(HostVehicleRecord, position, vehicle_at::kPos);
SAME_OFFSET(HostVehicleRecord, velocity, vehicle_at::kVelocity);
SAME_OFFSET(HostVehicleRecord, pitState, vehicle_at::kPitState);
SAME_OFFSET(HostVehicleRecord, pitGroup, vehicle_at::kPitGroup);
// 480 plus 104 is 584, the stride, so this text fills the entry to its end.
SAME_SIZE(HostVehicleRecord, pitGroup, vehicle_at::kPitGroupSize);
