// Builds the host's scoring records as raw bytes at the offsets of tools/host_side/host_layout.h, never
// through the plugin's struct declarations, so an offset or packing mistake there cannot hide. The
// same bytes go to the native plugin in memory, or to a record file for the Wine test host.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "tools/host_side/host_layout.h"

struct HostScoringRecord;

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
    // The vehicle array field is null.
    RecordBuilder& NullVehicleArray();
    // The session record holds only its first bytes (of session_at::kSize); set it last.
    RecordBuilder& SessionCutAt(size_t bytes);
    // Every block ends where memory that cannot be read begins, and the stream text has no
    // terminating zero when unterminated is set. Only a Windows host can place them so.
    RecordBuilder& EndAtNoAccess(bool unterminatedStream = false);
    // Whether only a Windows host can hand this record over.
    bool NeedsNoAccessPages() const;

    // The record in memory as the host hands it over; valid while the builder lives and is unchanged.
    const HostScoringRecord& Record();
    // The record file the Wine test host reads (see tests/wine/test_host_main.cpp).
    void WriteFile(const std::string& path) const;
    static RecordBuilder FromFile(const std::string& path);

private:
    std::vector<unsigned char> session_;
    std::vector<unsigned char> vehicles_;
    std::string stream_;
    uint32_t flags_ = 0; // record_file:: flags
    // 8-byte aligned copies with the pointers set, as the host's memory would be.
    std::vector<uint64_t> sessionMemory_;
    std::vector<uint64_t> vehicleMemory_;
};
