#pragma once
// The peer kit's bit stream: bits are written and read most significant first within each byte;
// multi-byte integers and floats travel big-endian. Every read checks the unread bit count first
// and fails without moving when the stream is short.
//
// Owns: its byte buffer (a copy of any bytes it is built from).
// Threads: none of its own; one owner at a time.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace RakNet
{

class BitStream
{
public:
    BitStream() = default;
    // A stream to read, holding a copy of the bytes; all lengthInBytes * 8 bits count as written.
    BitStream(const uint8_t* data, size_t lengthInBytes);

    void Reset();
    void ResetReadPointer() { m_ReadOffset = 0; }
    void ResetWritePointer() { m_BitsUsed = 0; m_Bytes.clear(); m_ReadOffset = 0; }

    void Write0();
    void Write1();
    void WriteBit(bool bit) { bit ? Write1() : Write0(); }
    // The low-order bitCount bits of value (at most 32), most significant of them first.
    void WriteBits(uint32_t value, int bitCount);
    void WriteBytes(const void* data, size_t byteCount);
    void WriteU8(uint8_t value) { WriteBits(value, 8); }
    void WriteU16(uint16_t value) { WriteBits(value, 16); }
    void WriteU32(uint32_t value) { WriteBits(value, 32); }
    void WriteI32(int32_t value) { WriteBits(static_cast<uint32_t>(value), 32); }
    void WriteU64(uint64_t value);
    void WriteFloat(float value);
    // Appends every written bit of another stream.
    void WriteStream(const BitStream& other);

    bool ReadBit(bool& bit);
    bool ReadBits(uint32_t& value, int bitCount);
    bool ReadBytes(void* out, size_t byteCount);
    bool ReadU8(uint8_t& value);
    bool ReadU16(uint16_t& value);
    bool ReadU32(uint32_t& value);
    bool ReadI32(int32_t& value);
    bool ReadU64(uint64_t& value);
    bool ReadFloat(float& value);
    // Skips bits; false (and nothing skipped) past the end.
    bool IgnoreBits(size_t bitCount);
    bool IgnoreBytes(size_t byteCount) { return IgnoreBits(byteCount * 8); }

    size_t GetNumberOfBitsUsed() const { return m_BitsUsed; }
    size_t GetNumberOfBytesUsed() const { return (m_BitsUsed + 7) / 8; }
    size_t GetNumberOfUnreadBits() const { return m_BitsUsed - m_ReadOffset; }
    size_t GetReadOffset() const { return m_ReadOffset; }
    const uint8_t* GetData() const { return m_Bytes.data(); }

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_BitsUsed = 0;
    size_t m_ReadOffset = 0;
};

// Texts on a stream: a 16-bit length then the bytes, at most 4,096 of them. Lossless.
class StringCompressor
{
public:
    static constexpr size_t kMaxCharacters = 4096;
    static StringCompressor& Instance();
    // Texts longer than the cap are cut to it.
    void EncodeString(const char* text, size_t length, BitStream& out) const;
    // False on a short stream or a length over the cap; out is then empty.
    bool DecodeString(std::vector<char>& out, BitStream& in) const;
};

} // namespace RakNet
