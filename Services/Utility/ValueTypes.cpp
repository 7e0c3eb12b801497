/*
 * Packs and unpacks the split date-time, generates random GUIDs and formats GUIDs and hashes as 32
 * hex characters. The two text forms differ in digit order: a GUID is written word by word from
 * the lowest digit, a hash byte by byte from the highest.
 */
#include "Services/Utility/ValueTypes.h"

#include <sys/random.h>

#include <cstdio>
#include <cstring>
#include <random>

DateTime DateTime::FromSeconds(int64_t seconds)
{
    DateTime t;
    const uint64_t bits = static_cast<uint64_t>(seconds);
    // Keeps 48 bits in all, so values from 0 to 2^48 - 1 survive a round trip. 2^32 + 5 is stored
    // as high 1 and low 5.
    t.secondsHigh = static_cast<uint16_t>(bits >> 32);
    t.secondsLow = static_cast<uint32_t>(bits);
    return t;
}

int64_t DateTime::ToSeconds() const
{
    return static_cast<int64_t>(uint64_t(secondsHigh) << 32 | secondsLow);
}

void GenerateGUID(EngineGUID* out)
{
    uint8_t bytes[16];
    size_t filled = 0;
    while (filled < sizeof bytes)
    {
        // getrandom may return fewer bytes than asked for, so the loop continues behind those
        // already filled.
        const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got <= 0)
            break;
        filled += static_cast<size_t>(got);
    }
    if (filled < sizeof bytes)
    {
        // The kernel source failed (very old kernel or seccomp); fall back to the C++ device.
        std::random_device device;
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(device());
    }
    // The version goes in the high half of byte 6 and the variant in the top two bits of byte 8;
    // 0xFF becomes 0x4F and 0xBF. The other 122 bits stay random.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    std::memcpy(out->data, bytes, sizeof bytes);
}

std::string GUIDToString(const EngineGUID& guid)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out(32, '0');
    for (int word = 0; word < 4; ++word)
    {
        uint32_t value = guid.data[word];
        for (int digit = 0; digit < 8; ++digit)
        {
            // The lowest four bits come first, so the word 0x12345678 is written as "87654321".
            out[word * 8 + digit] = kDigits[value & 0xF];
            value >>= 4;
        }
    }
    return out;
}

std::string Hash128ToString(const Hash128& hash)
{
    // Each snprintf call also writes a terminator, which the next call overwrites; the last one
    // lands in text[32], hence 33 characters.
    char text[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + 2 * i, 3, "%02hhx", hash.bytes[i]);
    return std::string(text, 32);
}
