// Builds the host's scoring records as raw bytes at the host's offsets, independently of the
// plugin's own struct declarations, so an offset or packing mistake there cannot hide.
// The same bytes go to the native plugin in memory, or to a record file for the Wine test host.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

struct HostScoringRecord;

// Byte offsets in the session record.
namespace session_at {
constexpr size_t kTrackName = 0, kSessionNumber = 64, kSessionTime = 68, kSessionEnd = 76, kMaxLaps = 84,
                 kTrackLength = 88, kResultStream = 96, kVehicleCount = 104, kSessionState = 108,
                 kYellowFlag = 109, kSector1Flag = 110, kSector2Flag = 111, kSector3Flag = 112,
                 kStartLight = 113, kRedLights = 114, kInRealtime = 115, kPlayerName = 116,
                 kPlayerFileName = 148, kDarkCloud = 212, kRaining = 220, kAmbientTemp = 228,
                 kTrackTemp = 236, kWind = 244, kOnPathWetness = 268, kOffPathWetness = 276,
                 kVehicleArray = 540;
constexpr size_t kSize = 548;
} // namespace session_at

// Byte offsets in one vehicle entry.
namespace vehicle_at {
constexpr size_t kSlotId = 0, kDriverName = 4, kVehicleName = 36, kLaps = 100, kSector = 102,
                 kFinishStatus = 103, kLapDist = 104, kBestS1 = 128, kBestS2 = 136, kBestLap = 144,
                 kLastS1 = 152, kLastS2 = 160, kLastLap = 168, kCurS1 = 176, kCurS2 = 184, kPitstops = 192,
                 kPenalties = 194, kControl = 197, kInPits = 198, kPlace = 199, kVehicleClass = 200,
                 kIntTime = 232, kIntLaps = 240, kGapTime = 244, kGapLaps = 252, kLapStart = 256, kPos = 264,
                 kVelocity = 288, kPitState = 457, kPitGroup = 480;
constexpr size_t kStride = 584;
} // namespace vehicle_at

class RecordBuilder {
public:
    RecordBuilder();

    template <typename T>
    RecordBuilder& Session(size_t offset, T value) {
        memcpy(session_.data() + offset, &value, sizeof value);
        return *this;
    }
    // Writes the bytes of text and, when it is shorter than capacity, a terminating zero.
    RecordBuilder& SessionText(size_t offset, size_t capacity, const std::string& text);

    // Appends a zeroed vehicle entry and raises the vehicle count to match.
    RecordBuilder& AddVehicle();
    template <typename T>
    RecordBuilder& Vehicle(size_t index, size_t offset, T value) {
        memcpy(vehicles_.data() + index * vehicle_at::kStride + offset, &value, sizeof value);
        return *this;
    }
    RecordBuilder& VehicleText(size_t index, size_t offset, size_t capacity, const std::string& text);
    // Fills a vehicle entry's bytes from offset to the end of the entry.
    RecordBuilder& VehicleFill(size_t index, size_t offset, char byte);

    RecordBuilder& VehicleCount(int32_t count) { return Session(session_at::kVehicleCount, count); }
    RecordBuilder& Stream(const std::string& text);
    // The result stream pointer is null, as a host may hand it over.
    RecordBuilder& NullStream();
    // The vehicle array field points at an address that must never be read.
    RecordBuilder& InvalidVehicleArray();

    // The record in memory as the host hands it over; valid while the builder lives and is unchanged.
    const HostScoringRecord& Record();
    // The record file the Wine test host reads (see tests/wine/test_host_main.cpp).
    void WriteFile(const std::string& path) const;
    static RecordBuilder FromFile(const std::string& path);

private:
    std::vector<unsigned char> session_;
    std::vector<unsigned char> vehicles_;
    std::string stream_;
    bool invalidVehicles_ = false;
    bool nullStream_ = false;
    // 8-byte aligned copies with the pointers set, as the host's memory would be.
    std::vector<uint64_t> sessionMemory_;
    std::vector<uint64_t> vehicleMemory_;
};
