// Raw host records for tests.
#include "tests/native/support/record_builder.h"

#include <stdexcept>

#include "tests/native/support/files.h"
#include "tests/shared/record_file.h"

namespace {

// A text that fills its field exactly gets no terminating zero: with capacity 4, "abc" is stored
// with a zero and "abcd" without. Bytes after the zero keep their earlier content.
void PutText(unsigned char* at, size_t capacity, const std::string& text) {
    if (text.size() > capacity) {
        throw std::logic_error("text longer than its field");
    }
    memcpy(at, text.data(), text.size());
    if (text.size() < capacity) {
        at[text.size()] = 0;
    }
}

// Least significant byte first, whatever the machine's own order: 258 is written as 2, 1, 0, 0.
// GetNumber reads the same order.
void PutNumber(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

uint32_t GetNumber(const std::string& in, size_t at) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        // The cast to unsigned char comes first because a plain char may be signed, and a byte of
        // 0x80 or more would then set all the higher bits as well.
        value |= static_cast<uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    }
    return value;
}

} // namespace

// The session has its full size, all zero, from the start, so a field can be set in any order at
// any offset of the layout.
RecordBuilder::RecordBuilder() : session_(session_at::kSize, 0) {}

RecordBuilder& RecordBuilder::SessionText(size_t offset, size_t capacity, const std::string& text) {
    PutText(session_.data() + offset, capacity, text);
    return *this;
}

RecordBuilder& RecordBuilder::AddVehicle() {
    vehicles_.resize(vehicles_.size() + vehicle_at::kStride, 0);
    // Overwrites the count in the session record, so a test that wants a count that does not match
    // the entries calls VehicleCount after the last AddVehicle.
    return VehicleCount(static_cast<int32_t>(vehicles_.size() / vehicle_at::kStride));
}

// The entry must have been added before; index is not checked against the entries there are.
RecordBuilder& RecordBuilder::VehicleText(size_t index, size_t offset, size_t capacity,
                                          const std::string& text) {
    PutText(vehicles_.data() + index * vehicle_at::kStride + offset, capacity, text);
    return *this;
}

RecordBuilder& RecordBuilder::VehicleFill(size_t index, size_t offset, char byte) {
    memset(vehicles_.data() + index * vehicle_at::kStride + offset, byte, vehicle_at::kStride - offset);
    return *this;
}

RecordBuilder& RecordBuilder::Stream(const std::string& text) {
    stream_ = text;
    return *this;
}

// Only a flag is set, and the stream text is kept. Record acts on the flag when it builds the
// memory, and WriteFile passes it on in the header.
RecordBuilder& RecordBuilder::NullStream() {
    flags_ |= record_file::kNullStream;
    return *this;
}

RecordBuilder& RecordBuilder::InvalidVehicleArray() {
    flags_ |= record_file::kInvalidVehicles;
    return *this;
}

RecordBuilder& RecordBuilder::NullVehicleArray() {
    flags_ |= record_file::kNullVehicles;
    return *this;
}

// At most session_at::kSize, since Record copies this many bytes into memory sized for that. A
// later Session call beyond the cut would write past the vector's end.
RecordBuilder& RecordBuilder::SessionCutAt(size_t bytes) {
    session_.resize(bytes);
    return *this;
}

RecordBuilder& RecordBuilder::EndAtNoAccess(bool unterminatedStream) {
    flags_ |= record_file::kBlocksEndAtNoAccess | (unterminatedStream ? record_file::kUnterminatedStream : 0);
    return *this;
}

bool RecordBuilder::NeedsNoAccessPages() const {
    return (flags_ & record_file::kBlocksEndAtNoAccess) != 0;
}

const HostScoringRecord& RecordBuilder::Record() {
    if (NeedsNoAccessPages()) {
        throw std::logic_error("a record that ends at memory that cannot be read needs a Windows host");
    }
    // Dividing by 8 rounds down, so one more word covers the remainder: 20 bytes get 3 words, or
    // 24 bytes. An empty vehicle list still gets one word, hence a pointer that is not null. What
    // a cut session lacks reads as zero.
    sessionMemory_.assign(session_at::kSize / 8 + 1, 0);
    vehicleMemory_.assign(vehicles_.size() / 8 + 1, 0);
    memcpy(sessionMemory_.data(), session_.data(), session_.size());
    // An empty vector's data may be null, which memcpy does not allow even for a size of 0.
    if (!vehicles_.empty()) {
        memcpy(vehicleMemory_.data(), vehicles_.data(), vehicles_.size());
    }
    unsigned char* session = reinterpret_cast<unsigned char*>(sessionMemory_.data());
    const char* stream = (flags_ & record_file::kNullStream) ? nullptr : stream_.c_str();
    // When both flags are set, the invalid address wins over null.
    const void* vehicles = (flags_ & record_file::kInvalidVehicles) ? reinterpret_cast<const void*>(16)
                           : (flags_ & record_file::kNullVehicles)  ? nullptr
                                                                    : vehicleMemory_.data();
    // The pointers go in after the session bytes, so they replace whatever those held at the two
    // offsets.
    memcpy(session + session_at::kResultStream, &stream, sizeof stream);
    memcpy(session + session_at::kVehicleArray, &vehicles, sizeof vehicles);
    return *reinterpret_cast<const HostScoringRecord*>(session);
}

// The header is 24 bytes: 8 of signature, then the session, vehicle and stream sizes and the flags
// as 4-byte numbers at 8, 12, 16 and 20. The three blocks follow without gaps. FromFile reads the
// same offsets, so the two must change together.
void RecordBuilder::WriteFile(const std::string& path) const {
    // The length is given because the signature ends in zeros, at which a plain C string would
    // stop.
    std::string bytes("ZVREC1\0\0", 8);
    PutNumber(bytes, static_cast<uint32_t>(session_.size()));
    PutNumber(bytes, static_cast<uint32_t>(vehicles_.size()));
    PutNumber(bytes, static_cast<uint32_t>(stream_.size()));
    PutNumber(bytes, flags_);
    bytes.append(session_.begin(), session_.end());
    bytes.append(vehicles_.begin(), vehicles_.end());
    bytes += stream_;
    WriteBytes(path, bytes);
}

RecordBuilder RecordBuilder::FromFile(const std::string& path) {
    std::string bytes = ReadBytes(path);
    // The size check comes first, as GetNumber reads up to byte 23 without checking. Only the 6
    // visible characters of the signature are compared.
    if (bytes.size() < 24 || bytes.compare(0, 6, "ZVREC1") != 0) {
        throw std::runtime_error("bad record file " + path);
    }
    size_t sessionBytes = GetNumber(bytes, 8), vehicleBytes = GetNumber(bytes, 12);
    size_t streamBytes = GetNumber(bytes, 16);
    RecordBuilder builder;
    builder.session_.assign(bytes.begin() + 24, bytes.begin() + 24 + sessionBytes);
    builder.vehicles_.assign(bytes.begin() + 24 + sessionBytes,
                             bytes.begin() + 24 + sessionBytes + vehicleBytes);
    builder.stream_ = bytes.substr(24 + sessionBytes + vehicleBytes, streamBytes);
    // The flags come back as written, so a record made with EndAtNoAccess loads here but throws
    // once Record is called.
    builder.flags_ = GetNumber(bytes, 20);
    return builder;
}
