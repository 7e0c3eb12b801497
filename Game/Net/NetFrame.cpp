/*
 * Converts frame heads and whole frames between bytes and records, and builds the frames the
 * client sends. Outgoing data passes from BuildRequestFrame through a fixed-size NetFrameBuffer
 * image to SealFrame, which fills in the first four bytes last because the check is computed over
 * the bytes behind them.
 */
#include "Game/Net/NetFrame.h"

#include <algorithm>
#include <cstring>

#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Ravlet/Register.h"

OLX_DEFINE_CLASS(NetFrameInfo, "", rt::kGameImageName);
OLX_DEFINE_CLASS(NetFrameCommand, "", rt::kGameImageName);
OLX_DEFINE_CLASS(NetFrameHead, "", rt::kGameImageName);
OLX_DEFINE_CLASS(NetFrameBuffer, "", rt::kGameImageName);

namespace {

// Returns exactly count bytes: where the source ends early, the rest stays zero, and an offset
// past its end copies nothing.
rt::Ref<ByteArray> Slice(ByteArray* bytes, int32_t offset, int32_t count)
{
    rt::Ref<ByteArray> out = rt::NewArray<uint8_t>(count);
    const int32_t n = std::clamp(bytes->Length() - offset, 0, count);
    if (n > 0)
        std::memcpy(out->Items(), bytes->Items() + offset, size_t(n));
    return out;
}

}  // namespace

void NetFrameInfo::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    Size = ReadUInt16();
    Check = ReadByte();
    Kind = ReadByte();
}

rt::Ref<ByteArray> NetFrameInfo::Serialize()
{
    WriteUInt16(Size);
    WriteByte(Check);
    WriteByte(Kind);
    return NetPacket::Serialize();
}

void NetFrameCommand::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    MainCommand = ReadUInt16();
    SubCommand = ReadUInt16();
}

rt::Ref<ByteArray> NetFrameCommand::Serialize()
{
    WriteUInt16(MainCommand);
    WriteUInt16(SubCommand);
    return NetPacket::Serialize();
}

void NetFrameHead::ctor()
{
    NetPacket::ctor();
    Info = rt::New<NetFrameInfo>();
    Command = rt::New<NetFrameCommand>();
}

// The two reads follow each other in the stream, so Info must take bytes 0..3 before Command takes
// 4..7.
void NetFrameHead::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    Info->Deserialize(ReadBytes(4));
    Command->Deserialize(ReadBytes(4));
}

rt::Ref<ByteArray> NetFrameHead::Serialize()
{
    WriteBytes(Info->Serialize(), 4);
    WriteBytes(Command->Serialize(), 4);
    return NetPacket::Serialize();
}

void NetFrameBuffer::ctor()
{
    NetPacket::ctor();
    Head = rt::New<NetFrameHead>();
}

void NetFrameBuffer::Deserialize(rt::Ref<ByteArray> bytes)
{
    NetPacket::Deserialize(bytes);
    Head->Deserialize(ReadBytes(kFrameHeadSize));
    // Whatever follows the head is payload: 12 input bytes give 4, and input of 8 or fewer gives
    // an empty array.
    Payload = ReadBytes(std::max(0, bytes->Length() - kFrameHeadSize));
}

rt::Ref<ByteArray> NetFrameBuffer::Serialize()
{
    WriteBytes(Head->Serialize(), kFrameHeadSize);
    WriteBytes(Payload, kMaxPayload);
    return NetPacket::Serialize();
}

rt::Ref<ByteArray> SealFrame(rt::Ref<ByteArray> bytes, int32_t length)
{
    ByteArray* source = bytes.operator->();
    if (length < 0 || length > source->Length())
        corlib::ThrowArgumentOutOfRange("length");
    rt::Ref<ByteArray> frame = Slice(source, 0, length);
    // The sum wraps at 256 and skips bytes 0..3. With main 1, sub 2 and no payload it is 3, so
    // Check becomes 0xFD and bytes 2 and 4..7 add up to 0 mod 256.
    uint8_t sum = 0;
    for (int32_t i = 4; i < length; ++i)
        sum = uint8_t(sum + frame->Items()[i]);
    rt::Ref<NetFrameInfo> info = rt::New<NetFrameInfo>();
    info->Size = uint16_t(length);
    info->Check = uint8_t(0x100 - sum);
    info->Kind = kFrameKind;
    rt::Ref<ByteArray> head = info->Serialize();
    // A length below 4 takes only the part of the head that fits, which keeps the copy inside the
    // frame.
    std::memcpy(frame->Items(), head->Items(), size_t(std::min(length, 4)));
    return frame;
}

rt::Ref<ByteArray> BuildRequestFrame(uint16_t main, uint16_t sub, rt::Ref<ByteArray> payload, int32_t length)
{
    // Longer payloads do not fit the frame buffer; refusing them beats sending a cut record.
    if (length < 0 || length > kMaxPayload || length > payload->Length())
        corlib::ThrowArgumentOutOfRange("length");
    rt::Ref<NetFrameBuffer> buffer = rt::New<NetFrameBuffer>();
    buffer->Head->Command->MainCommand = main;
    buffer->Head->Command->SubCommand = sub;
    buffer->Payload = payload;
    rt::Ref<ByteArray> image = buffer->Serialize();
    // The image has the full buffer size whatever the payload, so it is cut to head plus length: a
    // length of 10 sends 18 bytes. Size, Check and Kind were not set above; SealFrame writes them
    // into its own copy.
    return SealFrame(Slice(image.get(), 0, length + kFrameHeadSize), length + kFrameHeadSize);
}
