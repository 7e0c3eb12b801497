#pragma once
// Frame head records. A frame is an 8-byte head and a payload (one record image or nothing):
//
//   offset width field
//   0      2     Size        whole frame, head included, uint16 LE
//   2      1     Check       (0x100 - sum of bytes 4..Size-1) mod 256
//   3      1     Kind        0x41 on every frame the client builds
//   4      2     MainCommand uint16 LE
//   6      2     SubCommand  uint16 LE
//   8      Size-8 payload
//
// The client sends at most kMaxPayload payload bytes; it accepts received frames of kMinFrameSize
// to kMaxFrameSize bytes and verifies neither their check nor their kind byte.
#include "Game/Net/NetPacket.h"

inline constexpr int32_t kFrameHeadSize = 8;
inline constexpr int32_t kMaxPayload = 5054;
inline constexpr int32_t kFrameBufferSize = kFrameHeadSize + kMaxPayload;
inline constexpr int32_t kMinFrameSize = 4;
inline constexpr int32_t kMaxFrameSize = 8192;
inline constexpr uint8_t kFrameKind = 0x41;

class NetFrameInfo : public NetPacket
{
    OLX_CLASS(NetFrameInfo, NetPacket)

public:
    uint16_t Size;
    uint8_t Check;
    uint8_t Kind;

    static int32_t GetSize() { return 4; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
    rt::Ref<ByteArray> Serialize() override;
};

class NetFrameCommand : public NetPacket
{
    OLX_CLASS(NetFrameCommand, NetPacket)

public:
    uint16_t MainCommand;
    uint16_t SubCommand;

    static int32_t GetSize() { return 4; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
    rt::Ref<ByteArray> Serialize() override;
};

class NetFrameHead : public NetPacket
{
    OLX_CLASS(NetFrameHead, NetPacket)

public:
    rt::Ref<NetFrameInfo> Info;
    rt::Ref<NetFrameCommand> Command;

    void ctor();
    static int32_t GetSize() { return kFrameHeadSize; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
    rt::Ref<ByteArray> Serialize() override;
};

class NetFrameBuffer : public NetPacket
{
    OLX_CLASS(NetFrameBuffer, NetPacket)

public:
    rt::Ref<NetFrameHead> Head;
    rt::Ref<ByteArray> Payload;

    void ctor();
    static int32_t GetSize() { return kFrameBufferSize; }
    void Deserialize(rt::Ref<ByteArray> bytes) override;
    // Always kFrameBufferSize bytes: the payload cut or zero-padded to kMaxPayload.
    rt::Ref<ByteArray> Serialize() override;
};

// Frames one request: the head with `main`/`sub`, then the first `length` bytes of `payload`,
// with Size, Check and Kind filled in. `length` must lie within 0..kMaxPayload and the payload.
rt::Ref<ByteArray> BuildRequestFrame(uint16_t main, uint16_t sub, rt::Ref<ByteArray> payload, int32_t length);
// Writes Size, Check and Kind into bytes 0..3 of a copy of `bytes` (head area then payload).
rt::Ref<ByteArray> SealFrame(rt::Ref<ByteArray> bytes, int32_t length);
