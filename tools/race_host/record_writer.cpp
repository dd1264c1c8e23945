// Every value goes in through memcpy at its offset: the records are byte blocks here, not
// structures, so the compiler's own layout never decides where a value lands.
#include "tools/race_host/record_writer.h"

#include <string.h>
#include <windows.h>

#include "tools/host_side/host_layout.h"
#include "tools/race_model/track.h"

namespace {

// Turns the race state into the raw scoring records that the plugin is given. ReserveScoringRecord
// allocates one session block and one vehicle block, WriteScoringRecord refills both for each
// update, and ReleaseScoringRecord frees them. The session block holds the address of the vehicle
// block, so one pointer is enough to reach everything. Offsets and block sizes both come from
// session_at and vehicle_at, so a change there moves the writes and the allocation together.
template <typename T>
void Put(unsigned char* base, size_t offset, T value) {
    // The calls name T outright, so that type, not the type of the argument, sets how many bytes
    // are written. Copying bytes also works where an offset leaves a double unaligned.
    memcpy(base + offset, &value, sizeof value);
}

// Zero-padded and always terminated, as the host's fixed text fields are.
void PutText(unsigned char* base, size_t offset, size_t size, const char* text) {
    memset(base + offset, 0, size);
    size_t length = strlen(text);
    // Text that does not fit is cut: with a size of 32, a 40 character name gives 31 bytes, and
    // the zero from the memset stays as the last.
    memcpy(base + offset, text, length < size ? length : size - 1);
}

// size bytes that end where an inaccessible page begins; *pages is what to free.
unsigned char* ReserveBeforeGuardPage(size_t size, void** pages) {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    size_t page = system.dwPageSize;
    // Rounds up to whole pages, because protection applies per page. With 4096 byte pages, 5000
    // bytes take 8192; the block then starts 3192 bytes in and ends exactly where the blocked page
    // begins.
    size_t usable = (size + page - 1) / page * page;
    unsigned char* base = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, usable + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (base == nullptr) {
        return nullptr;
    }
    DWORD previous = 0;
    VirtualProtect(base + usable, page, PAGE_NOACCESS, &previous);
    *pages = base;
    // The end is page-aligned, so the start is only as well aligned as size allows.
    return base + usable - size;
}

void WriteSession(unsigned char* s, const RecordSource& source, const unsigned char* vehicles) {
    namespace f = session_at;
    const Field& field = *source.field;
    const SessionState& session = field.session;
    const Weather& weather = *field.weather;
    // Clears the last update's values, so offsets that no line below writes read as zero.
    memset(s, 0, f::kSize);
    PutText(s, f::kTrackName, f::kTrackNameSize, field.track->name);
    Put<int32_t>(s, f::kSessionNumber, session.number);
    Put<double>(s, f::kSessionTime, session.time);
    Put<double>(s, f::kSessionEnd, session.endTime);
    Put<int32_t>(s, f::kMaxLaps, session.maxLaps);
    Put<double>(s, f::kTrackLength, field.track->length);
    // Only the address goes in; the text is not copied and has to stay in place until the plugin
    // has read it.
    Put<const char*>(s, f::kResultStream, source.streamText);
    Put<int32_t>(s, f::kVehicleCount, field.carCount);
    Put<uint8_t>(s, f::kSessionState, session.phase);
    Put<int8_t>(s, f::kYellowFlag, session.yellow);
    Put<int8_t>(s, f::kSector1Flag, session.sectorFlags[0]);
    Put<int8_t>(s, f::kSector2Flag, session.sectorFlags[1]);
    Put<int8_t>(s, f::kSector3Flag, session.sectorFlags[2]);
    Put<uint8_t>(s, f::kStartLight, session.startLight);
    Put<uint8_t>(s, f::kRedLights, session.redLights);
    Put<uint8_t>(s, f::kInRealtime, source.inRealtime ? 1 : 0);
    // Car 0 is taken as the player's, so the field needs at least one car.
    PutText(s, f::kPlayerName, f::kPlayerNameSize, field.cars[0].entry.driver);
    PutText(s, f::kPlayerFileName, f::kPlayerFileNameSize, source.playerFileName);
    Put<double>(s, f::kDarkCloud, weather.darkCloud);
    Put<double>(s, f::kRaining, weather.raining);
    Put<double>(s, f::kAmbientTemp, weather.ambientTemperature);
    Put<double>(s, f::kTrackTemp, weather.trackTemperature);
    memcpy(s + f::kWind, weather.wind, sizeof weather.wind);
    Put<double>(s, f::kOnPathWetness, weather.onPathWetness);
    Put<double>(s, f::kOffPathWetness, weather.offPathWetness);
    Put<const unsigned char*>(s, f::kVehicleArray, vehicles);
}

void WriteTimes(unsigned char* v, const CarState& state) {
    namespace f = vehicle_at;
    Put<double>(v, f::kBestS1, state.bestS1);
    Put<double>(v, f::kBestS2, state.bestS2);
    Put<double>(v, f::kBestLap, state.bestLap);
    Put<double>(v, f::kLastS1, state.lastS1);
    Put<double>(v, f::kLastS2, state.lastS2);
    Put<double>(v, f::kLastLap, state.lastLap);
    Put<double>(v, f::kCurS1, state.curS1);
    Put<double>(v, f::kCurS2, state.curS2);
    Put<double>(v, f::kLapStart, state.lapStart);
}

void WriteMotion(unsigned char* v, const Track& track, const CarState& state) {
    namespace f = vehicle_at;
    double position[3];
    TrackPosition(track, state.lapDistance, state.inPits, position);
    // Velocity is in the car's own axes, where forward is negative z: a speed of 50 gives {0, 0,
    // -50} whatever way the track runs.
    double velocity[3] = {0.0, 0.0, -state.speed};
    memcpy(v + f::kPos, position, sizeof position);
    memcpy(v + f::kVelocity, velocity, sizeof velocity);
    Put<double>(v, f::kPathLateral, state.inPits ? -14.0 : 0.0);
    Put<double>(v, f::kTrackEdge, 7.5);
}

void WriteVehicle(unsigned char* v, const Track& track, const Car& car) {
    namespace f = vehicle_at;
    const CarState& state = car.state;
    memset(v, 0, f::kStride);
    Put<int32_t>(v, f::kSlotId, car.entry.id);
    PutText(v, f::kDriverName, f::kDriverNameSize, car.entry.driver);
    PutText(v, f::kVehicleName, f::kVehicleNameSize, car.entry.vehicle);
    // The narrowing casts limit the range: laps fit up to 32767 and place, further down, up to
    // 255.
    Put<int16_t>(v, f::kLaps, static_cast<int16_t>(state.laps));
    Put<int8_t>(v, f::kSector, static_cast<int8_t>(state.sector));
    Put<int8_t>(v, f::kFinishStatus, state.finish);
    Put<double>(v, f::kLapDist, state.lapDistance);
    WriteTimes(v, state);
    Put<int16_t>(v, f::kPitstops, static_cast<int16_t>(state.pitStops));
    Put<uint8_t>(v, f::kIsPlayer, car.entry.player ? 1 : 0);
    Put<int8_t>(v, f::kControl, car.entry.player ? 0 : 1);
    Put<uint8_t>(v, f::kInPits, state.inPits ? 1 : 0);
    Put<uint8_t>(v, f::kPlace, static_cast<uint8_t>(state.place));
    PutText(v, f::kVehicleClass, f::kVehicleClassSize, car.entry.vehicleClass);
    Put<double>(v, f::kIntTime, state.intervalTime);
    Put<int32_t>(v, f::kIntLaps, state.intervalLaps);
    Put<double>(v, f::kGapTime, state.gapTime);
    Put<int32_t>(v, f::kGapLaps, state.gapLaps);
    WriteMotion(v, track, state);
    Put<uint8_t>(v, f::kPitState, state.pitState);
    PutText(v, f::kPitGroup, f::kPitGroupSize, car.entry.pitGroup);
}

} // namespace

bool ReserveScoringRecord(ScoringRecord& record, int carCount) {
    // 4 bytes more than the record: its start stays 8-aligned, as a host's structure would be.
    record.session = ReserveBeforeGuardPage(session_at::kSize + 4, &record.sessionPages);
    // Sized for exactly carCount cars; a later write for one car more would run into the blocked
    // page.
    record.vehicles =
        ReserveBeforeGuardPage(vehicle_at::kStride * static_cast<size_t>(carCount), &record.vehiclePages);
    return record.session != nullptr && record.vehicles != nullptr;
}

void ReleaseScoringRecord(ScoringRecord& record) {
    // Either pointer may be null if reserving failed half way. VirtualFree with MEM_RELEASE needs
    // the address VirtualAlloc returned and a size of 0, which is why the page addresses are kept
    // beside the record addresses.
    if (record.sessionPages != nullptr) {
        VirtualFree(record.sessionPages, 0, MEM_RELEASE);
    }
    if (record.vehiclePages != nullptr) {
        VirtualFree(record.vehiclePages, 0, MEM_RELEASE);
    }
    // With the pointers cleared, a second release does nothing.
    record = ScoringRecord{nullptr, nullptr, nullptr, nullptr};
}

void WriteScoringRecord(ScoringRecord& record, const RecordSource& source) {
    const Field& field = *source.field;
    WriteSession(record.session, source, record.vehicles);
    // Vehicles lie in the order of field.cars, not by place.
    for (int i = 0; i < field.carCount; ++i) {
        WriteVehicle(record.vehicles + vehicle_at::kStride * static_cast<size_t>(i), *field.track,
                     field.cars[i]);
    }
}
