/*
 * Turns bytes into 32-bit or 128-bit hashes with four independent algorithms. CRC-32 is split into
 * steps, with the caller carrying the running value; the others take their whole input in one
 * call. The Murmur and Spooky code reads words through the ReadLE helpers, so results do not
 * depend on the host's byte order. Spooky chooses by length between a four-word state for short
 * input and a twelve-word state for the rest. The constants, the rotations and their order define
 * the output, so changing one changes the hashes.
 */
#include "Services/Utility/Hashes.h"

#include <array>
#include <cstring>

namespace
{
// Entry i is what byte i leaves after eight one-bit shifts, low bit first, with the polynomial
// XORed in whenever the dropped bit is 1. Crc32Update can then handle a byte with one lookup.
constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();
// Checks two entries at compile time, so a slip in the generator stops the build instead of
// altering checksums.
static_assert(kCrcTable[1] == 0x77073096u && kCrcTable[255] == 0x2D02EF8Du);

// Built from single bytes, so p needs no alignment: bytes 01 02 03 04 give 0x04030201 on any host.
inline uint32_t ReadLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline uint64_t ReadLE64(const uint8_t* p)
{
    return uint64_t(ReadLE32(p)) | uint64_t(ReadLE32(p + 4)) << 32;
}

// Scrambles k on its own before it meets h. Multiplying h each time makes the order of the blocks
// count.
inline void MurmurMix(uint32_t& h, uint32_t k)
{
    const uint32_t m = 0x5BD1E995u;
    k *= m;
    k ^= k >> 24;
    k *= m;
    h *= m;
    h ^= k;
}

// --- SpookyHash V2 -------------------------------------------------------

constexpr size_t kSpookyVars = 12;
constexpr size_t kSpookyBlock = kSpookyVars * 8;   // 96 bytes
constexpr size_t kSpookyShortLimit = 2 * kSpookyBlock; // below 192 bytes: the short path
constexpr uint64_t kSpookyConst = 0xDEADBEEFDEADBEEFull;

// k must stay within 1 to 63, because 0 would shift by 64 bits, which is undefined.
inline uint64_t Rot64(uint64_t x, int k)
{
    return (x << k) | (x >> (64 - k));
}

// Feeds one 96-byte block into the state. Later rows read words that earlier rows changed, so the
// row order is part of the hash.
inline void SpookyMix(const uint64_t* d, uint64_t* s)
{
    s[0] += d[0];   s[2] ^= s[10];  s[11] ^= s[0];  s[0] = Rot64(s[0], 11);   s[11] += s[1];
    s[1] += d[1];   s[3] ^= s[11];  s[0] ^= s[1];   s[1] = Rot64(s[1], 32);   s[0] += s[2];
    s[2] += d[2];   s[4] ^= s[0];   s[1] ^= s[2];   s[2] = Rot64(s[2], 43);   s[1] += s[3];
    s[3] += d[3];   s[5] ^= s[1];   s[2] ^= s[3];   s[3] = Rot64(s[3], 31);   s[2] += s[4];
    s[4] += d[4];   s[6] ^= s[2];   s[3] ^= s[4];   s[4] = Rot64(s[4], 17);   s[3] += s[5];
    s[5] += d[5];   s[7] ^= s[3];   s[4] ^= s[5];   s[5] = Rot64(s[5], 28);   s[4] += s[6];
    s[6] += d[6];   s[8] ^= s[4];   s[5] ^= s[6];   s[6] = Rot64(s[6], 39);   s[5] += s[7];
    s[7] += d[7];   s[9] ^= s[5];   s[6] ^= s[7];   s[7] = Rot64(s[7], 57);   s[6] += s[8];
    s[8] += d[8];   s[10] ^= s[6];  s[7] ^= s[8];   s[8] = Rot64(s[8], 55);   s[7] += s[9];
    s[9] += d[9];   s[11] ^= s[7];  s[8] ^= s[9];   s[9] = Rot64(s[9], 54);   s[8] += s[10];
    s[10] += d[10]; s[0] ^= s[8];   s[9] ^= s[10];  s[10] = Rot64(s[10], 22); s[9] += s[11];
    s[11] += d[11]; s[1] ^= s[9];   s[10] ^= s[11]; s[11] = Rot64(s[11], 46); s[10] += s[0];
}

// Stirs the state without taking input. SpookyHash128 runs it three times so that the tail words
// spread into h[0] and h[1], the two it returns.
inline void SpookyEndPartial(uint64_t* h)
{
    h[11] += h[1];  h[2] ^= h[11];  h[1] = Rot64(h[1], 44);
    h[0] += h[2];   h[3] ^= h[0];   h[2] = Rot64(h[2], 15);
    h[1] += h[3];   h[4] ^= h[1];   h[3] = Rot64(h[3], 34);
    h[2] += h[4];   h[5] ^= h[2];   h[4] = Rot64(h[4], 21);
    h[3] += h[5];   h[6] ^= h[3];   h[5] = Rot64(h[5], 38);
    h[4] += h[6];   h[7] ^= h[4];   h[6] = Rot64(h[6], 33);
    h[5] += h[7];   h[8] ^= h[5];   h[7] = Rot64(h[7], 10);
    h[6] += h[8];   h[9] ^= h[6];   h[8] = Rot64(h[8], 13);
    h[7] += h[9];   h[10] ^= h[7];  h[9] = Rot64(h[9], 38);
    h[8] += h[10];  h[11] ^= h[8];  h[10] = Rot64(h[10], 53);
    h[9] += h[11];  h[0] ^= h[9];   h[11] = Rot64(h[11], 42);
    h[10] += h[0];  h[1] ^= h[10];  h[0] = Rot64(h[0], 54);
}

inline void SpookyShortMix(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h2 = Rot64(h2, 50); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 52); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 30); h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 41); h1 += h2; h3 ^= h1;
    h2 = Rot64(h2, 54); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 48); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 38); h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 37); h1 += h2; h3 ^= h1;
    h2 = Rot64(h2, 62); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 34); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 5);  h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 36); h1 += h2; h3 ^= h1;
}

inline void SpookyShortEnd(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h3 ^= h2; h2 = Rot64(h2, 15); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 52); h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 26); h1 += h0;
    h2 ^= h1; h1 = Rot64(h1, 51); h2 += h1;
    h3 ^= h2; h2 = Rot64(h2, 28); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 9);  h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 47); h1 += h0;
    h2 ^= h1; h1 = Rot64(h1, 54); h2 += h1;
    h3 ^= h2; h2 = Rot64(h2, 32); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 25); h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 63); h1 += h0;
}

// The seeds start a and b, the constant starts c and d. For 40 bytes the loop runs once and the
// switch takes the last 8; for 20 bytes the loop does nothing, the 16-byte step runs and the
// switch takes 4.
void SpookyShort(const uint8_t* p, size_t length, uint64_t* hash1, uint64_t* hash2)
{
    size_t remainder = length % 32;
    uint64_t a = *hash1, b = *hash2, c = kSpookyConst, d = kSpookyConst;

    if (length > 15)
    {
        const uint8_t* end = p + (length / 32) * 32;
        for (; p < end; p += 32)
        {
            c += ReadLE64(p);
            d += ReadLE64(p + 8);
            SpookyShortMix(a, b, c, d);
            a += ReadLE64(p + 16);
            b += ReadLE64(p + 24);
        }
        if (remainder >= 16)
        {
            c += ReadLE64(p);
            d += ReadLE64(p + 8);
            SpookyShortMix(a, b, c, d);
            p += 16;
            remainder -= 16;
        }
    }

    // The length is below 192 here, so it fits the top byte. The tail bytes added to d reach bit
    // 55 at most and do not overlap it.
    d += uint64_t(length) << 56;
    // Tail bytes 0 to 7 go into c and bytes 8 to 14 into d; the cases fall through to pick up the
    // lower bytes.
    switch (remainder)
    {
    case 15: d += uint64_t(p[14]) << 48; [[fallthrough]];
    case 14: d += uint64_t(p[13]) << 40; [[fallthrough]];
    case 13: d += uint64_t(p[12]) << 32; [[fallthrough]];
    case 12: d += ReadLE32(p + 8); c += ReadLE64(p); break;
    case 11: d += uint64_t(p[10]) << 16; [[fallthrough]];
    case 10: d += uint64_t(p[9]) << 8; [[fallthrough]];
    case 9: d += uint64_t(p[8]); [[fallthrough]];
    case 8: c += ReadLE64(p); break;
    case 7: c += uint64_t(p[6]) << 48; [[fallthrough]];
    case 6: c += uint64_t(p[5]) << 40; [[fallthrough]];
    case 5: c += uint64_t(p[4]) << 32; [[fallthrough]];
    case 4: c += ReadLE32(p); break;
    case 3: c += uint64_t(p[2]) << 16; [[fallthrough]];
    case 2: c += uint64_t(p[1]) << 8; [[fallthrough]];
    case 1: c += uint64_t(p[0]); break;
    case 0: c += kSpookyConst; d += kSpookyConst; break;
    }
    SpookyShortEnd(a, b, c, d);
    *hash1 = a;
    *hash2 = b;
}
} // namespace

uint32_t Crc32Begin()
{
    return 0xFFFFFFFFu;
}

// Takes and returns the raw register, so the result can go straight into the next call; Crc32End
// does the final inversion. A length of 0 returns crc unchanged.
uint32_t Crc32Update(uint32_t crc, const void* data, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < length; ++i)
        crc = kCrcTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

uint32_t Crc32End(uint32_t crc)
{
    return ~crc;
}

uint32_t Fnv1aStringHash(const char* text)
{
    uint32_t h = 0x811C9DC5u;
    for (const char* p = text; *p; ++p)
    {
        // The explicit signed char gives the same value where plain char is unsigned: 0xE9 becomes
        // 0xFFFFFFE9.
        const int32_t signExtended = static_cast<signed char>(*p);
        h = (h ^ static_cast<uint32_t>(signExtended)) * 16777619u;
    }
    h += h << 13;
    h ^= h >> 7;
    h += h << 3;
    h ^= h >> 17;
    h += h << 5;
    return h;
}

uint32_t MurmurHash2A(const void* data, uint32_t length, uint32_t seed)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t h = seed;
    uint32_t remaining = length;
    while (remaining >= 4)
    {
        MurmurMix(h, ReadLE32(p));
        p += 4;
        remaining -= 4;
    }
    // The 1 to 3 leftover bytes keep their little-endian places: 61 62 63 gives 0x00636261. With
    // none left, a zero tail is still mixed in.
    uint32_t tail = 0;
    switch (remaining)
    {
    case 3: tail ^= uint32_t(p[2]) << 16; [[fallthrough]];
    case 2: tail ^= uint32_t(p[1]) << 8; [[fallthrough]];
    case 1: tail ^= uint32_t(p[0]); break;
    default: break;
    }
    MurmurMix(h, tail);
    // Separates inputs whose tails are equal, such as the single byte 61 and the pair 61 00, which
    // both give 0x61.
    MurmurMix(h, length);
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h;
}

void SpookyHash128(const void* data, size_t length, uint64_t* hash1, uint64_t* hash2)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (length < kSpookyShortLimit)
    {
        SpookyShort(p, length, hash1, hash2);
        return;
    }

    uint64_t h[kSpookyVars];
    h[0] = h[3] = h[6] = h[9] = *hash1;
    h[1] = h[4] = h[7] = h[10] = *hash2;
    h[2] = h[5] = h[8] = h[11] = kSpookyConst;

    uint64_t block[kSpookyVars];
    const size_t wholeBlocks = length / kSpookyBlock;
    for (size_t i = 0; i < wholeBlocks; ++i, p += kSpookyBlock)
    {
        for (size_t k = 0; k < kSpookyVars; ++k)
            block[k] = ReadLE64(p + 8 * k);
        SpookyMix(block, h);
    }

    // The last partial block is zero-padded and carries its length in its last byte.
    const size_t remainder = length - wholeBlocks * kSpookyBlock;
    // The remainder is at most 95, so byte 95 is free to hold it: 200 bytes make two whole blocks
    // and a tail of 8. The tail words are added straight to the state, without SpookyMix.
    uint8_t tail[kSpookyBlock] = {};
    std::memcpy(tail, p, remainder);
    tail[kSpookyBlock - 1] = static_cast<uint8_t>(remainder);
    for (size_t k = 0; k < kSpookyVars; ++k)
        h[k] += ReadLE64(tail + 8 * k);
    SpookyEndPartial(h);
    SpookyEndPartial(h);
    SpookyEndPartial(h);

    *hash1 = h[0];
    *hash2 = h[1];
}
