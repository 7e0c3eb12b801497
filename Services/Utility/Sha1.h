#pragma once
// SHA-1 digests (FIPS 180-4). Used to name things by content (cache folders), not
// for security. Pure functions of their input; callable from any thread.

#include <cstddef>
#include <cstdint>
#include <string>

struct Sha1Context
{
    uint32_t state[5];
    uint64_t length; // bytes hashed so far
    uint8_t block[64];
    size_t blockUsed;
};

void Sha1Begin(Sha1Context* context);
void Sha1Update(Sha1Context* context, const void* data, size_t length);
void Sha1End(Sha1Context* context, uint8_t digest[20]);

void Sha1Digest(const void* data, size_t length, uint8_t digest[20]);
// 40 lower-case hexadecimal digits.
std::string Sha1HexDigest(const std::string& text);
