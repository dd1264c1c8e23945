// The checks of the host's records: what of a record can be read, found without a word to the log.
#include "publish/record_checks.h"

#include "environment/platform.h"

namespace {

// The bytes of the session record the plugin reads: up to the end of the vehicle array pointer.
constexpr size_t kSessionBytesRead = offsetof(HostScoringRecord, vehicles) + sizeof(HostVehicleRecord*);

void CheckVehicles(const HostScoringRecord& record, CheckedRecord& checked) {
    int32_t named = record.vehicleCount;
    checked.namedVehicles = named;
    checked.vehiclesToRead = named;
    if (named <= 0) {
        return; // the array is not looked at
    }
    if (named > kMostVehicles) {
        checked.vehicleFault = kTooManyVehicles;
        checked.vehiclesRefused = true;
    } else if (record.vehicles == nullptr) {
        checked.vehicleFault = kNoVehicleArray;
        checked.vehiclesToRead = 0;
    } else if (Platform().memoryReadable(record.vehicles,
                                         sizeof(HostVehicleRecord) * static_cast<size_t>(named)) == 0) {
        checked.vehicleFault = kVehiclesUnreadable;
        checked.vehiclesRefused = true;
    }
}

void CheckStream(const HostScoringRecord& record, CheckedRecord& checked) {
    checked.streamText = "";
    checked.streamLength = 0;
    if (record.resultStream == nullptr) {
        return;
    }
    if (Platform().textLength(record.resultStream, &checked.streamLength) == 0) {
        checked.streamLength = 0;
        checked.streamFault = kStreamUnreadable;
        return;
    }
    checked.streamText = record.resultStream;
}

} // namespace

CheckedRecord CheckRecord(const HostScoringRecord& record) {
    CheckedRecord checked = {false, 0, 0, kRecordWhole, false, "", 0, kRecordWhole};
    checked.readable = Platform().memoryReadable(&record, kSessionBytesRead) != 0;
    if (checked.readable) {
        CheckVehicles(record, checked);
        CheckStream(record, checked);
    }
    return checked;
}
