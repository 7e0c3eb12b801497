/*
 * Turns a record's fields into payload bytes and back. Writes append to a growing list that
 * Serialize copies out; reads move one position forward through the array given to Deserialize, so
 * fields must be read in the order they were written. The multi-byte integer methods share one
 * little-endian loop per direction, and text goes through FitText and WriteBytes to fill a
 * fixed-width field.
 */
#include "Game/Net/NetPacket.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Ravlet/Register.h"

OLX_DEFINE_CLASS(NetPacket, "", rt::kGameImageName);

void NetPacket::ctor()
{
    writer_ = rt::New<ByteList>();
}

void NetPacket::Deserialize(rt::Ref<ByteArray> bytes)
{
    // Checked before either field changes, so a refused null leaves the earlier reader and its
    // position intact.
    if (!bytes)
        corlib::ThrowArgumentNull("buffer");
    reader_ = bytes;
    readPosition_ = 0;
}

rt::Ref<ByteArray> NetPacket::Serialize()
{
    // The count, not the backing array's length, sets the size: that array may hold spare
    // capacity.
    const int32_t n = writer_->get_Count();
    rt::Ref<ByteArray> copy = rt::NewArray<uint8_t>(n);
    if (n > 0)
        std::memcpy(copy->Items(), writer_->_items->Items(), size_t(n));
    return copy;
}

void NetPacket::ReadInto(uint8_t* out, int32_t count)
{
    ByteArray* bytes = reader_.operator->();
    const int32_t available = std::max(0, bytes->Length() - readPosition_);
    const int32_t n = std::min(count, available);
    if (n > 0)
        std::memcpy(out, bytes->Items() + readPosition_, size_t(n));
    // Advances only by what was copied, so a short read stops at the end. With 6 bytes, a second
    // ReadInt32 gets 2 bytes, keeps zeros for the rest and leaves the position at 6.
    readPosition_ += n;
}

uint64_t NetPacket::ReadLittleEndian(int32_t width)
{
    uint8_t buffer[8] = {};
    ReadInto(buffer, width);
    uint64_t value = 0;
    // Starts from the last byte, the most significant: 34 12 gives 0x12, then 0x1234.
    for (int32_t i = width - 1; i >= 0; --i)
        value = (value << 8) | buffer[i];
    return value;
}

uint8_t NetPacket::ReadByte()
{
    ByteArray* bytes = reader_.operator->();
    if (readPosition_ >= bytes->Length())
        corlib::ThrowOverflow("Value was either too large or too small for an unsigned byte.");
    return bytes->Items()[readPosition_++];
}

bool NetPacket::ReadBool() { return ReadLittleEndian(1) != 0; }
uint16_t NetPacket::ReadUInt16() { return uint16_t(ReadLittleEndian(2)); }
uint32_t NetPacket::ReadUInt32() { return uint32_t(ReadLittleEndian(4)); }
int32_t NetPacket::ReadInt32() { return int32_t(uint32_t(ReadLittleEndian(4))); }
int64_t NetPacket::ReadInt64() { return int64_t(ReadLittleEndian(8)); }

rt::Ref<ByteArray> NetPacket::ReadBytes(int32_t count)
{
    if (count < 0)
        corlib::ThrowArgumentOutOfRange("count");
    rt::Ref<ByteArray> out = rt::NewArray<uint8_t>(count);
    reader_.operator->();
    ReadInto(out->Items(), count);
    return out;
}

rt::Ref<rt::String> NetPacket::ReadText(int32_t count)
{
    return TextEncoding()->GetString(ReadBytes(count));
}

void NetPacket::WriteLittleEndian(uint64_t value, int32_t width)
{
    for (int32_t i = 0; i < width; ++i)
        writer_->Add(uint8_t(value >> (8 * i)));
}

void NetPacket::WriteByte(uint8_t value) { writer_->Add(value); }
// Keeps the low 16 bits: -1 is written as FF FF, 65537 as 01 00.
void NetPacket::WriteUInt16(int32_t value) { WriteLittleEndian(uint32_t(value) & 0xFFFFu, 2); }
void NetPacket::WriteUInt32(uint32_t value) { WriteLittleEndian(value, 4); }
void NetPacket::WriteInt32(int32_t value) { WriteLittleEndian(uint32_t(value), 4); }
void NetPacket::WriteInt64(int64_t value) { WriteLittleEndian(uint64_t(value), 8); }

void NetPacket::WriteBytes(rt::Ref<ByteArray> bytes, int32_t count)
{
    // Dereferenced before the count test, so a null array raises even when nothing would be
    // written.
    ByteArray* source = bytes.operator->();
    if (count <= 0)
        return;
    // One block, not a byte at a time: every request frame writes its 5054-byte payload area here.
    ByteList& writer = *writer_;
    const int32_t at = writer.get_Count();
    // Summed in 64 bits, so the limit test sees the true size instead of a wrapped one.
    const int64_t needed = int64_t(at) + count;
    if (needed > INT32_MAX)
        corlib::ThrowArgumentOutOfRange("count");
    if (writer.get_Capacity() < needed)
    {
        // At least doubles, so repeated writes rarely reallocate: capacity 4096 holding 4000 bytes
        // grows to 9054 for a 5054-byte write, as 8192 is too small.
        const int64_t doubled = 2 * int64_t(writer.get_Capacity());
        writer.set_Capacity(int32_t(std::min<int64_t>(INT32_MAX, std::max(needed, doubled))));
    }
    uint8_t* out = writer._items->Items() + at;
    // A 3-byte source with count 8 gives 3 bytes and 5 zeros; a longer source is cut at count.
    const int32_t copied = std::clamp(source->Length(), 0, count);
    if (copied > 0)
        std::memcpy(out, source->Items(), size_t(copied));
    std::memset(out + copied, 0, size_t(count - copied));
    // The block bypassed Add, so the list's size and change counter are updated by hand.
    writer._size = at + count;
    ++writer._version;
}

void NetPacket::WriteText(rt::Ref<rt::String> text, int32_t count)
{
    int32_t length = 0;
    WriteBytes(FitText(text, count, length), count);
}

rt::Ref<ByteArray> NetPacket::FitText(rt::Ref<rt::String> text, int32_t field, int32_t& length)
{
    rt::Ref<ByteArray> out = rt::NewArray<uint8_t>(std::max(field, 0));
    length = 0;
    if (!text)
        return out;
    rt::Ref<sys::Encoding> encoding = TextEncoding();
    rt::Ref<ByteArray> encoded = encoding->GetBytes(text);
    if (encoded->Length() <= field)
    {
        length = encoded->Length();
        if (length > 0)
            std::memcpy(out->Items(), encoded->Items(), size_t(length));
        return out;
    }
    // Too long: add whole characters (a surrogate pair counts as one) while they fit.
    rt::Ref<ByteArray> one = rt::NewArray<uint8_t>(16);
    const int32_t chars = text->Length();
    for (int32_t i = 0; i < chars;)
    {
        const char16_t c = text->Chars()[i];
        const int32_t units = (c >= 0xD800 && c < 0xDC00 && i + 1 < chars) ? 2 : 1;
        const int32_t bytes = encoding->GetBytes(text, i, units, one, 0);
        // With field 5 and three two-byte characters, the third would reach 6, so length stays 4
        // and the fifth byte stays zero. A negative field stops at the first character.
        if (length + bytes > field)
            break;
        std::memcpy(out->Items() + length, one->Items(), size_t(bytes));
        length += bytes;
        i += units;
    }
    return out;
}

rt::Ref<sys::Encoding> NetPacket::TextEncoding()
{
    return sys::Encoding::GetEncoding(936);
}
