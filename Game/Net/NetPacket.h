#pragma once
// The base of every game-protocol record: a growable byte writer and a byte reader over one
// received payload, with the little-endian primitives records are written and read with.
//
// Wire rules: integers little-endian; texts are code page 936 in fixed fields padded with zero
// bytes. Readers never check a record's length: a number, boolean or byte-array read past the end
// keeps zeros for the missing bytes, while ReadByte past the end raises OverflowException (it ends
// the decoding of that message). A read before any Deserialize raises NullReferenceException.
// Threads: one record belongs to one thread at a time.
#include <cstdint>

#include "Platform/Corlib/System/Encoding.h"
#include "Platform/Corlib/System/List.h"
#include "Platform/Ravlet/Object.h"
#include "Platform/Ravlet/String.h"

using ByteArray = sys::ByteArray;
using ByteList = sys::List<uint8_t>;

class NetPacket : public rt::Object
{
    OLX_CLASS(NetPacket, rt::Object)

public:
    rt::Ref<ByteList> writer_;
    rt::Ref<ByteArray> reader_;  // the stream's bytes; null until the first Deserialize
    int32_t readPosition_;

    void ctor();

    // Opens the reader over `bytes` (not copied). Records read their fields after calling this.
    virtual void Deserialize(rt::Ref<ByteArray> bytes);
    // A copy of everything written so far. Records write their fields before calling this.
    virtual rt::Ref<ByteArray> Serialize();

    uint8_t ReadByte();
    bool ReadBool();
    uint16_t ReadUInt16();
    uint32_t ReadUInt32();
    int32_t ReadInt32();
    int64_t ReadInt64();
    rt::Ref<ByteArray> ReadBytes(int32_t count);
    rt::Ref<rt::String> ReadText(int32_t count);

    void WriteByte(uint8_t value);
    void WriteUInt16(int32_t value);
    void WriteUInt32(uint32_t value);
    void WriteInt32(int32_t value);
    void WriteInt64(int64_t value);
    void WriteBytes(rt::Ref<ByteArray> bytes, int32_t count);
    // The text in code page 936, cut to at most `count` bytes between two characters, then padded
    // with zeros to `count` bytes.
    void WriteText(rt::Ref<rt::String> text, int32_t count);

    // The text's code page 936 bytes in a zeroed `field`-byte array, cut between two characters
    // when they do not fit (a half character would decode as a different one); `length` gets the
    // bytes used.
    static rt::Ref<ByteArray> FitText(rt::Ref<rt::String> text, int32_t field, int32_t& length);

    // The code page every text field of the protocol uses.
    static rt::Ref<sys::Encoding> TextEncoding();

private:
    // Fills `out` with up to `count` bytes from the reader; missing bytes stay zero.
    void ReadInto(uint8_t* out, int32_t count);
    uint64_t ReadLittleEndian(int32_t width);
    void WriteLittleEndian(uint64_t value, int32_t width);
};

// A new record of type R read from a message's bytes.
template <class R>
rt::Ref<R> DecodePacket(rt::Ref<ByteArray> bytes)
{
    rt::Ref<R> record = rt::New<R>();
    record->Deserialize(bytes);
    return record;
}

