// Compares, at compile time, the host's byte offsets as this host writes them with the plugin's
// record structures: either side being wrong stops the build instead of garbling a race.
#include "plugin/host_interface/host_records.h"
#include "tools/race_host/record_layout.h"

// Ties together two descriptions of the same bytes: the offset constants in session_field and
// vehicle_field, and the structures HostScoringRecord and HostVehicleRecord. Everything is settled
// while compiling, so nothing here runs. Fields are checked one by one, and a member added to a
// structure or resized there usually shifts those behind it, so the checks that follow fail until
// both sides have moved together.
static_assert(session_field::kRecordSize == 548, "the plugin reads 548 bytes of the session record");
static_assert(offsetof(HostScoringRecord, sessionTime) == session_field::kSessionTime, "session time");
static_assert(offsetof(HostScoringRecord, resultStream) == session_field::kResultStream, "result stream");
static_assert(offsetof(HostScoringRecord, vehicleCount) == session_field::kVehicleCount, "vehicle count");
static_assert(offsetof(HostScoringRecord, sectorFlags) == session_field::kSectorFlags, "sector flags");
static_assert(offsetof(HostScoringRecord, playerFileName) == session_field::kPlayerFileName, "player file");
static_assert(offsetof(HostScoringRecord, wind) == session_field::kWind, "wind");
static_assert(offsetof(HostScoringRecord, offPathWetness) == session_field::kOffPathWetness, "wetness");
// This is the offset of the vehicles member within the session record; the fields of a vehicle are
// checked below, counted from the start of its own record.
static_assert(offsetof(HostScoringRecord, vehicles) == session_field::kVehicles, "vehicle array");
// The vehicles lie one stride apart: with a stride 4 bytes off, the vehicle at index 10 would be
// read 40 bytes from its place.
static_assert(sizeof(HostVehicleRecord) == vehicle_field::kStride, "vehicle stride");
static_assert(offsetof(HostVehicleRecord, laps) == vehicle_field::kLaps, "laps");
static_assert(offsetof(HostVehicleRecord, lapDistance) == vehicle_field::kLapDistance, "lap distance");
static_assert(offsetof(HostVehicleRecord, bestSector1) == vehicle_field::kBestSector1, "best sector 1");
static_assert(offsetof(HostVehicleRecord, currentSector2) == vehicle_field::kCurrentSector2,
              "current sector 2");
static_assert(offsetof(HostVehicleRecord, pitStops) == vehicle_field::kPitStops, "pit stops");
static_assert(offsetof(HostVehicleRecord, control) == vehicle_field::kControl, "control");
static_assert(offsetof(HostVehicleRecord, place) == vehicle_field::kPlace, "place");
static_assert(offsetof(HostVehicleRecord, intervalLaps) == vehicle_field::kIntervalLaps, "interval laps");
static_assert(offsetof(HostVehicleRecord, gapTime) == vehicle_field::kGapTime, "gap time");
static_assert(offsetof(HostVehicleRecord, lapStartTime) == vehicle_field::kLapStartTime, "lap start");
static_assert(offsetof(HostVehicleRecord, velocity) == vehicle_field::kVelocity, "velocity");
static_assert(offsetof(HostVehicleRecord, pitState) == vehicle_field::kPitState, "pit state");
static_assert(offsetof(HostVehicleRecord, pitGroup) == vehicle_field::kPitGroup, "pit group");
