// The course checksum's CRC-32: the reflected standard table (polynomial
// 0xEDB88320), the register starting at 0xFFFFFFFF and no final inversion,
// so "abc" gives 0xCADBBE3D. The tournament service compares the value.
#pragma once

#include <cstddef>
#include <cstdint>

// A length below 1 returns 0xFFFFFFFF.
uint32_t Crc32(int32_t length, const void *buffer);
