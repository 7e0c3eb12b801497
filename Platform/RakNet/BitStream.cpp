#include "Platform/RakNet/BitStream.h"

#include <cstring>

namespace RakNet
{

BitStream::BitStream(const uint8_t* data, size_t lengthInBytes)
    : m_Bytes(data, data + lengthInBytes), m_BitsUsed(lengthInBytes * 8)
{
}

void BitStream::Reset()
{
    m_Bytes.clear();
    m_BitsUsed = 0;
    m_ReadOffset = 0;
}

void BitStream::Write0()
{
    if ((m_BitsUsed & 7) == 0)
        m_Bytes.push_back(0);
    ++m_BitsUsed;
}

void BitStream::Write1()
{
    if ((m_BitsUsed & 7) == 0)
        m_Bytes.push_back(0);
    m_Bytes[m_BitsUsed >> 3] |= static_cast<uint8_t>(0x80u >> (m_BitsUsed & 7));
    ++m_BitsUsed;
}

void BitStream::WriteBits(uint32_t value, int bitCount)
{
    for (int bit = bitCount - 1; bit >= 0; --bit)
        WriteBit((value >> bit & 1u) != 0);
}

void BitStream::WriteBytes(const void* data, size_t byteCount)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if ((m_BitsUsed & 7) == 0)
    {
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + byteCount);
        m_BitsUsed += byteCount * 8;
        return;
    }
    for (size_t i = 0; i < byteCount; ++i)
        WriteBits(bytes[i], 8);
}

void BitStream::WriteU64(uint64_t value)
{
    WriteU32(static_cast<uint32_t>(value >> 32));
    WriteU32(static_cast<uint32_t>(value));
}

void BitStream::WriteFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    WriteU32(bits);
}

void BitStream::WriteStream(const BitStream& other)
{
    for (size_t i = 0; i < other.m_BitsUsed; ++i)
        WriteBit((other.m_Bytes[i >> 3] & (0x80u >> (i & 7))) != 0);
}

bool BitStream::ReadBit(bool& bit)
{
    if (m_ReadOffset >= m_BitsUsed)
        return false;
    bit = (m_Bytes[m_ReadOffset >> 3] & (0x80u >> (m_ReadOffset & 7))) != 0;
    ++m_ReadOffset;
    return true;
}

bool BitStream::ReadBits(uint32_t& value, int bitCount)
{
    if (bitCount < 0 || bitCount > 32 || GetNumberOfUnreadBits() < static_cast<size_t>(bitCount))
        return false;
    uint32_t result = 0;
    for (int i = 0; i < bitCount; ++i)
    {
        bool bit = false;
        ReadBit(bit);
        result = result << 1 | (bit ? 1u : 0u);
    }
    value = result;
    return true;
}

bool BitStream::ReadBytes(void* out, size_t byteCount)
{
    if (GetNumberOfUnreadBits() / 8 < byteCount)
        return false;
    uint8_t* bytes = static_cast<uint8_t*>(out);
    if ((m_ReadOffset & 7) == 0)
    {
        if (byteCount != 0)
            std::memcpy(bytes, m_Bytes.data() + (m_ReadOffset >> 3), byteCount);
        m_ReadOffset += byteCount * 8;
        return true;
    }
    for (size_t i = 0; i < byteCount; ++i)
    {
        uint32_t value = 0;
        ReadBits(value, 8);
        bytes[i] = static_cast<uint8_t>(value);
    }
    return true;
}

bool BitStream::ReadU8(uint8_t& value)
{
    uint32_t v;
    if (!ReadBits(v, 8))
        return false;
    value = static_cast<uint8_t>(v);
    return true;
}

bool BitStream::ReadU16(uint16_t& value)
{
    uint32_t v;
    if (!ReadBits(v, 16))
        return false;
    value = static_cast<uint16_t>(v);
    return true;
}

bool BitStream::ReadU32(uint32_t& value) { return ReadBits(value, 32); }

bool BitStream::ReadI32(int32_t& value)
{
    uint32_t v;
    if (!ReadBits(v, 32))
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool BitStream::ReadU64(uint64_t& value)
{
    if (GetNumberOfUnreadBits() < 64)
        return false;
    uint32_t high = 0, low = 0;
    ReadU32(high);
    ReadU32(low);
    value = static_cast<uint64_t>(high) << 32 | low;
    return true;
}

bool BitStream::ReadFloat(float& value)
{
    uint32_t bits;
    if (!ReadU32(bits))
        return false;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool BitStream::IgnoreBits(size_t bitCount)
{
    if (GetNumberOfUnreadBits() < bitCount)
        return false;
    m_ReadOffset += bitCount;
    return true;
}

StringCompressor& StringCompressor::Instance()
{
    static StringCompressor instance;
    return instance;
}

void StringCompressor::EncodeString(const char* text, size_t length, BitStream& out) const
{
    if (length > kMaxCharacters)
        length = kMaxCharacters;
    out.WriteU16(static_cast<uint16_t>(length));
    out.WriteBytes(text, length);
}

bool StringCompressor::DecodeString(std::vector<char>& out, BitStream& in) const
{
    out.clear();
    const size_t start = in.GetReadOffset();
    uint16_t length = 0;
    if (!in.ReadU16(length))
        return false;
    if (length > kMaxCharacters || in.GetNumberOfUnreadBits() / 8 < length)
    {
        in.ResetReadPointer();
        in.IgnoreBits(start);
        return false;
    }
    out.resize(length);
    in.ReadBytes(out.data(), length);
    return true;
}

} // namespace RakNet
