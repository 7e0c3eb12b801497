#pragma once
// Small value types carried in files and caches: a seconds-based date-time,
// the 16-byte object GUID and the 128-bit content hash.

#include <cstdint>
#include <string>

// 64 bits: seconds since 1970-01-01 UTC split into a high 16-bit and a low
// 32-bit part around a reserved word that is always 0.
struct DateTime
{
    uint16_t secondsHigh = 0;
    uint16_t reserved = 0;
    uint32_t secondsLow = 0;

    DateTime() = default;
    static DateTime FromSeconds(int64_t seconds);
    int64_t ToSeconds() const;
    bool operator==(const DateTime&) const = default;
};
static_assert(sizeof(DateTime) == 8);

// Four 32-bit words, little-endian in files.
struct EngineGUID
{
    uint32_t data[4] = {0, 0, 0, 0};
    bool IsZero() const { return (data[0] | data[1] | data[2] | data[3]) == 0; }
    bool operator==(const EngineGUID&) const = default;
};
static_assert(sizeof(EngineGUID) == 16);

struct Hash128
{
    uint8_t bytes[16] = {};
    bool operator==(const Hash128&) const = default;

    // Stored as sixteen "UInt8" fields "bytes[0]" to "bytes[15]".
    static const char* GetTypeString() { return "Hash128"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"bytes[0]",  "bytes[1]",  "bytes[2]",  "bytes[3]",
                                               "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
                                               "bytes[8]",  "bytes[9]",  "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(bytes[i], kNames[i]);
    }
};
static_assert(sizeof(Hash128) == 16);

// 16 random bytes from the system's generator, shaped as a random (version 4) UUID.
void GenerateGUID(EngineGUID* out);
// 8 hex digits per word in word order, least significant digit of each word first.
std::string GUIDToString(const EngineGUID& guid);
// Two lower-case hex digits per byte, in byte order.
std::string Hash128ToString(const Hash128& hash);
