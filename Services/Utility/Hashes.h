#pragma once
// Non-cryptographic hashes and checksums used across the engine.
//
// Every function here is a pure function of its input: no state, no
// allocation, callable from any thread.

#include <cstddef>
#include <cstdint>

// CRC-32 (IEEE 802.3, reflected, polynomial 0xEDB88320). Begin, Update over
// consecutive pieces, End: the usual CRC-32 value.
uint32_t Crc32Begin();
uint32_t Crc32Update(uint32_t crc, const void* data, size_t length);
uint32_t Crc32End(uint32_t crc);

// 32-bit FNV-1a over a NUL-terminated text followed by a final mix. Each byte
// is read as a signed char, so bytes from 0x80 up flip the upper 24 bits too;
// names hashed by earlier builds depend on that, so it stays.
uint32_t Fnv1aStringHash(const char* text);

// MurmurHash2A (m = 0x5BD1E995, r = 24), little-endian blocks.
uint32_t MurmurHash2A(const void* data, uint32_t length, uint32_t seed);

// SpookyHash V2, 128-bit form. *hash1 and *hash2 carry the two seeds in and
// the two halves of the result out.
void SpookyHash128(const void* data, size_t length, uint64_t* hash1, uint64_t* hash2);
