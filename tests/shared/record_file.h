// The record file that carries one scoring record to a test host: "ZVREC1\0\0", then four
// little-endian 32-bit numbers (session bytes, vehicle bytes, stream bytes, flags) and the three
// byte blocks. The host places the blocks in memory and sets the record's two pointers; the flags
// say how it places them.
#pragma once

#include <stdint.h>

namespace record_file {
constexpr uint32_t kInvalidVehicles = 1u << 0; // the vehicle array points at an address never to be read
constexpr uint32_t kNullStream = 1u << 1;      // the result stream pointer is null
constexpr uint32_t kNullVehicles = 1u << 2;    // the vehicle array pointer is null
// Each block ends where a page that cannot be read begins (Windows hosts only): a record that
// names more than its blocks hold sends a reader into that page.
constexpr uint32_t kBlocksEndAtNoAccess = 1u << 3;
constexpr uint32_t kUnterminatedStream = 1u << 4; // the stream block has no terminating zero
} // namespace record_file
