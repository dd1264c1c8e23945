// The host's records are checked before a stage reads them, since the plugin runs in the host's
// process: a broken record (no vehicle array, a count no grid has, memory that cannot be read) costs
// its update or a part of it, never the host. The checks run once, at the top of the update, into a
// checked view that the stages take; they log nothing: each stage notes the fault of its own part
// (broken_records.h) where it would read it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "host/host_records.h"

// The most vehicles a record may name. Far above any field a server runs (the race host's largest
// is 128), while it bounds an update's work at about 38,000 lines; a larger count is a broken record,
// and at 2147483647 the update would read 1.25 TB.
constexpr int32_t kMostVehicles = 1024;

// What is wrong with a part of a record, one bit each.
enum RecordFault : uint32_t {
    kRecordWhole = 0,
    kSessionUnreadable = 1u << 0,  // the update reads nothing of the record
    kNoVehicleArray = 1u << 1,     // a count but no array: read as a record without vehicles
    kTooManyVehicles = 1u << 2,    // above kMostVehicles: no scoring document
    kVehiclesUnreadable = 1u << 3, // the array cannot be read as far as the count says: no document
    kStreamUnreadable = 1u << 4,   // the result stream text cannot be read: taken as empty
};

struct CheckedRecord {
    bool readable;          // the session record itself; nothing below is looked at without it
    int32_t namedVehicles;  // the record's count, as it stands
    int32_t vehiclesToRead; // what the document reads: the count, or 0 for no array
    RecordFault vehicleFault;
    bool vehiclesRefused;   // the document is not written for this update
    const char* streamText; // an empty text for a null or unreadable one
    size_t streamLength;
    RecordFault streamFault;
};

CheckedRecord CheckRecord(const HostScoringRecord& record);
